// The Thor demo as a program of its own in the virtual X server: its window shows the bolt
// across the middle, and closing the window ends the program.
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (None, Bool) that clash with its names.
#include "x11_programs.h"

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using krel::testing::FindWindow;
using krel::testing::Shot;

// The glow (0, 0.5, 1) has no red: red comes from a white core line only, which the glows of
// later branches may tint blue (by at most half each).
bool Core(uint32_t rgb) {
    return (rgb >> 16 & 0xFF) > 40;
}

// True when the column holds a core-line pixel within `reach` rows of the middle.
bool CoreNearMiddle(const Shot& shot, int x, int middle, int reach) {
    for (int y = middle - reach; y <= middle + reach; ++y)
        if (Core(shot.At(x, y))) return true;
    return false;
}

TEST(ProgramWatching, LookupsOfAWindowThatIsGoneFailInsteadOfEndingTheTest) {
    // A demo's window may vanish between finding it and asking about it.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window gone =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, gone);
    XSync(display, False);
    EXPECT_EQ(krel::testing::Utf8Title(display, gone), "");
    EXPECT_FALSE(krel::testing::Viewable(display, gone));
    Shot shot;
    EXPECT_FALSE(shot.Take(display, gone, 10, 10));
    krel::testing::AskToClose(display, gone);
    XSync(display, False);
    XCloseDisplay(display);
}

TEST(ThorDemo, ShowsTheBoltAcrossTheMiddleAndEndsWhenItsWindowCloses) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const krel::testing::ChildGuard demo(krel::testing::StartChild(
        [] { execl(THORDEMO_EXE, THORDEMO_EXE, static_cast<char*>(nullptr)); }));
    const pid_t pid = demo.pid;
    ASSERT_GT(pid, 0);

    // The client area is 500 x 420 pixels for the 4 x 3 world: the axis lies on row 210, and
    // the main bolt's core within 0.15 world units (21 rows) of it.
    const int kMiddle = 210, kReach = 21 + 2;
    Window window = 0;
    Shot shot;
    bool drawn = false;
    for (auto start = std::chrono::steady_clock::now();
         !drawn && std::chrono::steady_clock::now() - start < 20s;
         std::this_thread::sleep_for(100ms)) {
        if (!window) window = FindWindow(display, "Thor");
        if (!window) continue;
        if (!krel::testing::Viewable(display, window)) continue;
        drawn = shot.Take(display, window, 500, 420) && CoreNearMiddle(shot, 250, kMiddle, kReach);
    }
    ASSERT_TRUE(drawn) << "no bolt in the middle of the window";
    // The bolt runs across the whole width, from the left edge at mid-height.
    for (int x : {3, 60, 125, 250, 375, 440, 496})
        EXPECT_TRUE(CoreNearMiddle(shot, x, kMiddle, kReach)) << "column " << x;
    // Near its start the bolt has not wandered: the left edge is dark above and below it.
    EXPECT_EQ(shot.At(2, 20), 0u);
    EXPECT_EQ(shot.At(2, 400), 0u);
    // The glow: blue beside the core.
    bool glow = false;
    for (int y = kMiddle - 60; y <= kMiddle + 60 && !glow; ++y) {
        const uint32_t c = shot.At(250, y);
        glow = (c & 0xFF) > 60 && (c >> 16 & 0xFF) < (c & 0xFF) / 2;
    }
    EXPECT_TRUE(glow);

    // Closing the window (as a window manager asks) ends the program normally.
    krel::testing::AskToClose(display, window);
    const int status = krel::testing::WaitForEnd(pid, 10);
    ASSERT_NE(status, -1) << "the demo did not end when its window was closed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    XCloseDisplay(display);
}

} // namespace
