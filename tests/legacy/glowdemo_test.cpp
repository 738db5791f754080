// The glow demo as a program of its own in the virtual X server, driven by a real pointer
// (xdotool): the bulb follows the pointer, holding the left button shows the glow around it,
// releasing the button takes the glow away, and closing the window ends the program.
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (None, Bool) that clash with its names.
#include "x11_programs.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using krel::testing::Shot;

constexpr const char* kCaption = "Кликай мышкой!";
constexpr int kWidth = 500, kHeight = 350;

// Channels of a pixel (0xRRGGBB).
int Red(uint32_t c) {
    return int(c >> 16 & 0xFF);
}
int Green(uint32_t c) {
    return int(c >> 8 & 0xFF);
}
int Blue(uint32_t c) {
    return int(c & 0xFF);
}

// Bricks are red with little green; the bulb's glass is a warm light yellow.
bool IsBulbGlass(uint32_t c) {
    return Red(c) > 200 && Green(c) > 170;
}
bool IsWall(uint32_t c) {
    return Red(c) > 90 && Green(c) < 130 && Blue(c) < 110;
}

bool Xdo(const std::string& args) {
    return std::system(("xdotool " + args + " >/dev/null").c_str()) == 0;
}

// Takes shots until `condition` holds for one (or the time is up).
bool ShowsSoon(Display* display, Window window, const std::function<bool(const Shot&)>& condition) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        Shot shot;
        if (shot.Take(display, window, kWidth, kHeight) && condition(shot)) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Brightness a pixel gains from the glow: the sum of its channels over the wall alone.
int Warmth(uint32_t c) {
    return Red(c) + Green(c) + Blue(c);
}

} // namespace

TEST(GlowDemo, BulbFollowsThePointerAndGlowsWhileTheLeftButtonIsHeld) {
    if (!std::getenv("DISPLAY") || std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool and an X display are needed";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const krel::testing::ChildGuard demo(krel::testing::StartChild([] {
        // Started from elsewhere: the demo finds its images beside itself.
        if (chdir("/") != 0) _exit(126);
        execl(GLOWDEMO_EXE, GLOWDEMO_EXE, static_cast<char*>(nullptr));
    }));
    const pid_t pid = demo.pid;
    ASSERT_GT(pid, 0);

    // The window, titled with the demo's UTF-8 caption, showing the wall.
    Window window = 0;
    for (auto start = std::chrono::steady_clock::now();
         !window && std::chrono::steady_clock::now() - start < 20s;
         std::this_thread::sleep_for(100ms))
        window = krel::testing::FindWindow(display, kCaption);
    ASSERT_NE(window, 0u) << "no window titled " << kCaption;
    ASSERT_TRUE(ShowsSoon(display, window, [](const Shot& s) { return IsWall(s.At(10, 10)); }));
    const std::string id = std::to_string(window);

    // The bulb's centre follows the pointer; where it was, the wall shows again. Its glass
    // fills the middle of the bulb, a little above its centre.
    ASSERT_TRUE(Xdo("mousemove --window " + id + " 150 120"));
    EXPECT_TRUE(
        ShowsSoon(display, window, [](const Shot& s) { return IsBulbGlass(s.At(150, 112)); }));
    ASSERT_TRUE(Xdo("mousemove --window " + id + " 350 230"));
    EXPECT_TRUE(ShowsSoon(display, window, [](const Shot& s) {
        return IsBulbGlass(s.At(350, 222)) && IsWall(s.At(150, 112));
    }));

    // Beside the bulb, half a unit from its centre, the wall is lit while the button is held.
    int dark = 0;
    {
        Shot before;
        ASSERT_TRUE(before.Take(display, window, kWidth, kHeight));
        dark = Warmth(before.At(412, 230)) + Warmth(before.At(350, 288));
    }
    ASSERT_TRUE(Xdo("mousedown 1"));
    EXPECT_TRUE(ShowsSoon(display, window, [dark](const Shot& s) {
        return Warmth(s.At(412, 230)) + Warmth(s.At(350, 288)) > dark + 80;
    })) << "no glow while the button is held";
    ASSERT_TRUE(Xdo("mouseup 1"));
    EXPECT_TRUE(ShowsSoon(display, window, [dark](const Shot& s) {
        return Warmth(s.At(412, 230)) + Warmth(s.At(350, 288)) == dark;
    })) << "the glow stays after the button is released";

    // Closing the window (as a window manager asks) ends the program normally.
    krel::testing::AskToClose(display, window);
    const int status = krel::testing::WaitForEnd(pid, 10);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the demo did not end normally when its window was closed (status " << status << ")";
    XCloseDisplay(display);
}
