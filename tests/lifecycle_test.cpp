// Start-up, teardown and the log: what the engine does when a window opens and goes, and the
// lines it leaves in krel.log.
#include "harness.h"

#include "engine/frame/frame.h"
#include "engine/frame/log.h"
#include "engine/platform/platform.h"
#include "engine/platform/testhooks.h"

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would hide.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace krel::testing;
namespace fs = std::filesystem;

namespace {

int g_frames = 0;
int g_closeCalls = 0;
int g_exitAtFrame = 0;
enum class ExitBy { Close, Exit, Destroy } g_exitBy = ExitBy::Exit;

void CountFrames(uint8_t) {
    if (++g_frames != g_exitAtFrame) return;
    switch (g_exitBy) {
    case ExitBy::Close:
        krel::plat::test::InjectMessage(WM_CLOSE, 0, 0);
        break;
    case ExitBy::Exit:
        krelExit();
        break;
    case ExitBy::Destroy:
        krelDestroy();
        break;
    }
}
uint8_t CountClose() {
    ++g_closeCalls;
    return 1;
}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        g_frames = g_closeCalls = 0;
        g_exitAtFrame = 3;
        std::remove(krel::log::PathFor(krel::plat::ExecutablePath()).c_str());
    }
    void TearDown() override {
        krelDestroy();
        UseRealClock();
    }
    // Runs krelStart until the frame callback ends the engine the chosen way.
    void RunUntilExit(ExitBy how, uint16_t options = 0) {
        g_exitBy = how;
        TCallProcs procs = {nullptr, reinterpret_cast<void*>(CountFrames), nullptr,
                            reinterpret_cast<void*>(CountClose)};
        krelInit(options, &procs, 0, 0, 120, 90, "lifecycle", 0);
        krelStart();
    }
};

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The lines of a log, with the driver strings reduced to their labels.
std::vector<std::string> Shape(std::vector<std::string> lines) {
    for (std::string& l : lines)
        for (const char* label : {"WinVer=", "VENDOR=", "RENDERER=", "OpenGL VERSION="})
            if (StartsWith(l, label) && l.size() > std::string(label).size()) l = label;
    return lines;
}

// The window carries _NET_WM_STATE_FULLSCREEN for window managers.
bool HasFullScreenState(uint32_t window) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    const Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(dpy, Window(window), state, 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            found = found || atoms[i] == fullscreen;
        XFree(data);
    }
    XCloseDisplay(dpy);
    return found;
}

const std::vector<std::string> kContextLines = {
    "CONTEXT_CREATE   ok", "VENDOR=", "RENDERER=", "OpenGL VERSION=", "Load OpenGL extensions..."};

} // namespace

TEST_F(Lifecycle, CloseBoxTearsDownCallsCloseOnceAndEndsTheLoop) {
    RunUntilExit(ExitBy::Close);
    EXPECT_EQ(g_frames, 3);
    EXPECT_EQ(g_closeCalls, 1);
    EXPECT_FALSE(krel::Frame().running);
    EXPECT_FALSE(krel::plat::HasGLContext());
    EXPECT_EQ(krel::plat::WindowHandle(), 0u); // the close box destroys the window
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines().back(), "Normal exiting...");
    krelDestroy(); // harmless afterwards
    EXPECT_EQ(g_closeCalls, 1);
}

TEST_F(Lifecycle, ExitTearsDownButKeepsTheWindow) {
    RunUntilExit(ExitBy::Exit);
    EXPECT_EQ(g_frames, 3);
    EXPECT_EQ(g_closeCalls, 1);
    EXPECT_FALSE(krel::plat::HasGLContext());
    EXPECT_NE(krel::plat::WindowHandle(), 0u);
    EXPECT_EQ(LogLines().back(), "Normal exiting...");
    // A second WM_DESTROY (krelExit again, or the close box now) does not tear down twice.
    krelExit();
    EXPECT_FALSE(PumpMessages()); // no second quit message either
    EXPECT_EQ(g_closeCalls, 1);
}

TEST_F(Lifecycle, DestroyInsideTheLoopEndsItWithoutTheCloseCallback) {
    RunUntilExit(ExitBy::Destroy);
    EXPECT_EQ(g_frames, 3);
    EXPECT_EQ(g_closeCalls, 0);
    EXPECT_FALSE(krel::plat::HasGLContext());
    EXPECT_NE(LogLines().back(), "Normal exiting...");
}

TEST_F(Lifecycle, EngineStartsAgainAfterTeardown) {
    RunUntilExit(ExitBy::Close);
    g_frames = 0;
    RunUntilExit(ExitBy::Exit);
    EXPECT_EQ(g_frames, 3);
    EXPECT_EQ(g_closeCalls, 2);
    // Each start rewrote the log.
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "KestrelLib v0.8.1"), 1);
}

std::atomic<int> g_timerCalls{0};

TEST_F(Lifecycle, TeardownStopsTimers) {
    StartEngine(0);
    ASSERT_EQ(krelAddTimer(
                  0, [](uint32_t) { ++g_timerCalls; }, 2),
              0);
    for (int i = 0; i < 500 && g_timerCalls == 0; ++i)
        krel::plat::Sleep(2);
    ASSERT_GT(g_timerCalls, 0);
    krelDestroy();
    // The old thread goes quiet, and all four slots are free again.
    const int after = g_timerCalls;
    krel::plat::Sleep(50);
    EXPECT_EQ(g_timerCalls, after);
    std::vector<int32_t> slots;
    for (int i = 0; i < 4; ++i)
        slots.push_back(krelAddTimer(
            0, [](uint32_t) {}, 100000));
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 1, 2, 3}));
    for (int i = 0; i < 4; ++i)
        krelDeleteTimer(i);
}

TEST_F(Lifecycle, StandAloneLogLinesInOrder) {
    RunUntilExit(ExitBy::Exit);
    std::vector<std::string> expected = {"KestrelLib v0.8.1", "*****************", "WinVer=", "",
                                         "WINDOW_CREATE    ok"};
    expected.insert(expected.end(), kContextLines.begin(), kContextLines.end());
    std::vector<std::string> lines = Shape(LogLines());
    ASSERT_GE(lines.size(), expected.size() + 4);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << i;
    const char* names[] = {"WGL_EXT_swap_control            ", "GL_ARB_texture_compression      ",
                           "GL_EXT_texture_compression_s3tc "};
    for (size_t i = 0; i < 3; ++i) {
        const std::string& l = lines[expected.size() + i];
        EXPECT_TRUE(l == names[i] + std::string("ok") || l == names[i] + std::string("failed"))
            << l;
    }
    EXPECT_EQ(lines[expected.size() + 3], "Normal exiting...");
    EXPECT_EQ(lines.size(), expected.size() + 4);
    // The version line carries the kernel's major and minor numbers.
    int major = 0, minor = 0;
    krel::plat::KernelVersion(major, minor);
    EXPECT_EQ(LogLines()[2], "WinVer=" + std::to_string(major) + "." + std::to_string(minor));
}

TEST_F(Lifecycle, FullScreenLineOnlyWithBothOptions) {
    struct Case {
        uint16_t options;
        int width, height;
        const char* line; // expected line before WINDOW_CREATE, nullptr for none
    } cases[] = {
        {optChangeDisplayMode, 1280, 1024, nullptr},
        {optFullScreen, 1280, 1024, nullptr},
        {optFullScreen | optChangeDisplayMode, 1001, 701, "FULL_SCREEN   error"},
        {optFullScreen | optChangeDisplayMode, 1280, 1024, "FULL_SCREEN      ok"},
    };
    for (const Case& c : cases) {
        const uint32_t window = krelInit(c.options, nullptr, 100, 50, c.width, c.height, "fs", 0);
        std::vector<std::string> lines = LogLines();
        ASSERT_GE(lines.size(), 6u);
        if (c.options & optFullScreen) {
            // A pop-up covering the display from its top-left corner (no window manager runs
            // here to move it), marked full screen for window managers.
            int w = 0, h = 0;
            krel::plat::GetClientSize(w, h);
            EXPECT_EQ(w, 1280);
            EXPECT_EQ(h, 1024);
            WindowGeometry g;
            ASSERT_TRUE(QueryWindow(window, g));
            EXPECT_EQ(g.x, 0) << c.options;
            EXPECT_EQ(g.y, 0) << c.options;
            EXPECT_TRUE(HasFullScreenState(window)) << c.options;
        }
        if (c.line) {
            EXPECT_EQ(lines[4], c.line);
            EXPECT_EQ(lines[5], "WINDOW_CREATE    ok");
        } else {
            EXPECT_EQ(lines[4], "WINDOW_CREATE    ok");
        }
        krelDestroy();
    }
}

TEST_F(Lifecycle, FailedContextIsLoggedAndStartUpGoesOn) {
    krel::plat::test::FailNextGLContext();
    krelInit(0, nullptr, 0, 0, 100, 80, "no context", 0);
    std::vector<std::string> lines = LogLines();
    std::vector<std::string> tail(lines.begin() + 5, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"CONTEXT_CREATE error", "Load OpenGL extensions...",
                                              "WGL_EXT_swap_control            failed",
                                              "GL_ARB_texture_compression      failed",
                                              "GL_EXT_texture_compression_s3tc failed"}));
    EXPECT_FALSE(krel::Frame().s3tc);
}

TEST_F(Lifecycle, NoLogOptionWritesNothing) {
    krelInit(optNoLog, nullptr, 0, 0, 100, 80, "quiet", 0);
    krelWriteLogString("application line", 1, 1);
    EXPECT_FALSE(fs::exists(krel::log::PathFor(krel::plat::ExecutablePath())));
}

TEST_F(Lifecycle, ApplicationLinesAndUnpairedOpensAndCloses) {
    {
        std::ofstream old(krel::log::PathFor(krel::plat::ExecutablePath()));
        old << "a previous run\r\n";
    }
    krelInit(0, nullptr, 0, 0, 100, 80, "log", 0);
    krelWriteLogString("block start", 1, 0);
    krelWriteLogString("block end", 0, 1);
    krelWriteLogString("without open", 0, 0); // appended all the same
    krelWriteLogString("opened twice", 1, 0);
    krelWriteLogString("and again", 1, 1);
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(lines.front(), "KestrelLib v0.8.1"); // the previous run's log was truncated
    std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"block start", "block end", "without open",
                                              "opened twice", "and again"}));
}

TEST(LogPath, DirectoryOfTheExecutable) {
    EXPECT_EQ(krel::log::PathFor("/opt/game/bin/game"), "/opt/game/bin/krel.log");
    EXPECT_EQ(krel::log::PathFor("game"), "krel.log");
    EXPECT_EQ(krel::log::PathFor("C:\\Games\\x.exe"), "C:\\Games\\krel.log");
    EXPECT_EQ(krel::log::PathFor("c:x.exe"), "c:krel.log");
}

// Runs in a copy of this test program placed where the log cannot be written, or where the
// executable's path is longer than 255 characters.
TEST(LogChild, StartsWritesAndStops) {
    if (!std::getenv("KREL_LOG_CHILD")) GTEST_SKIP() << "runs only as a child process";
    krelInit(0, nullptr, 0, 0, 100, 80, "child", 0);
    krelWriteLogString("application line", 1, 1);
    krelDestroy();
    std::puts("child finished");
}

namespace {

// Copies this program to `dir`/child and runs LogChild there; returns its output.
std::string RunChild(const fs::path& dir, int& status, const std::string& env = "") {
    fs::create_directories(dir);
    const fs::path child = dir / "child";
    fs::copy_file(krel::plat::ExecutablePath(), child, fs::copy_options::overwrite_existing);
    const std::string cmd =
        env + " KREL_LOG_CHILD=1 '" + child.string() + "' --gtest_filter=LogChild.* 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        status = pclose(p);
    }
    return out;
}

} // namespace

TEST(LogFailure, UnwritableLogGoesToStandardErrorOnceAndTheGameRuns) {
    const fs::path dir = fs::temp_directory_path() / ("krel_log_fail_" + std::to_string(getpid()));
    fs::create_directories(dir / "krel.log"); // a directory where the file should be
    int status = -1;
    const std::string out = RunChild(dir, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("child finished"), std::string::npos) << out;
    size_t count = 0;
    for (size_t at = out.find("logging is off"); at != std::string::npos;
         at = out.find("logging is off", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << out;
    fs::remove_all(dir);
}

TEST(LogFailure, LongExecutablePathUsesItsFirst255Characters) {
    const fs::path base = fs::temp_directory_path() / ("krel_long_" + std::to_string(getpid()));
    const fs::path outer = base / std::string(200, 'a');
    const fs::path dir = outer / std::string(100, 'b');
    ASSERT_GT((dir / "child").string().size(), 255u);
    int status = -1;
    const std::string out = RunChild(dir, status);
    EXPECT_EQ(status, 0) << out;
    // The first 255 characters end inside the inner directory's name, so the log goes into
    // the outer directory.
    EXPECT_TRUE(fs::exists(outer / "krel.log")) << out;
    EXPECT_FALSE(fs::exists(dir / "krel.log"));
    fs::remove_all(base);
}

TEST(Embedded, ChildOfARealParentWindowDrawsAtOnce) {
    const uint32_t parent = CreateHostWindow(300, 200);
    ASSERT_NE(parent, 0u);

    g_frames = 0;
    g_exitAtFrame = -1;
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(CountFrames), nullptr, nullptr};
    UseTestClock();
    const uint32_t handle = krelInit2(optNoLog, &procs, 20, 30, 100, 80, parent, 0);
    ASSERT_NE(handle, 0u);
    WindowGeometry geometry;
    ASSERT_TRUE(QueryWindow(handle, geometry));
    EXPECT_EQ(geometry.parent, parent);
    EXPECT_EQ(geometry.x, 20);
    EXPECT_EQ(geometry.y, 30);
    EXPECT_EQ(geometry.width, 100);
    EXPECT_EQ(geometry.height, 80);

    // Drawing works at once: no krelStart in embedded use.
    krelSetClearColor(0, 1, 0);
    SetTicks(200000);
    Image img = RenderAndCapture();
    EXPECT_EQ(img.width, 100);
    EXPECT_TRUE(PixelIs(img, 50, 40, 0x00FF00, 1, "embedded"));
    // The host's own loop cannot see the engine window's events; its frames dispatch them.
    krel::plat::test::InjectMessage(WM_MOUSEMOVE, MK_LBUTTON, 30 | (40 << 16));
    krel::plat::test::InjectMessage(WM_SIZE, SIZE_RESTORED, 50 | (40 << 16));
    AdvanceTicks(20);
    krelRender();
    EXPECT_EQ(krelGetInputs()->MouseX, 30);
    EXPECT_EQ(krelGetInputs()->MouseY, 40);
    EXPECT_EQ(krelGetInputs()->MouseLeft, 1);
    EXPECT_EQ(krelGetMainOutPort()->Width, 50);
    krelDestroy();
    const int framesAfter = g_frames;
    krelRender();
    EXPECT_EQ(g_frames, framesAfter);
    DestroyHostWindow(parent);
    UseRealClock();
}

TEST(Embedded, UnknownParentGivesNoWindow) {
    EXPECT_EQ(krelInit2(optNoLog, nullptr, 0, 0, 100, 80, 0x7FFFFFF0u, 0), 0u);
    krelRender(); // nothing to draw into, nothing breaks
    krelDestroy();
}

namespace {

// What a misbehaving callback does on each of its calls.
enum class Reenter { Start, Init, ExitOnEveryMessage } g_reenter;
int g_reentries = 0;
int32_t g_initResult = -1;

void ReenterFromFrame(uint8_t) {
    ++g_frames;
    if (g_reenter == Reenter::Start) krelStart(); // returns at once: the loop runs already
    if (g_reenter == Reenter::Init)
        g_initResult = int32_t(krelInit(optNoLog, nullptr, 0, 0, 50, 50, "inner", 0));
    if (g_frames == 3) krelExit();
}
int32_t ExitOnEveryMessage(uint32_t, int32_t, int32_t) {
    ++g_reentries;
    krelExit();
    return 0;
}

} // namespace

TEST_F(Lifecycle, CallsFromInsideTheLoopNeitherNestNorRestart) {
    for (Reenter how : {Reenter::Start, Reenter::Init, Reenter::ExitOnEveryMessage}) {
        g_reenter = how;
        g_frames = g_closeCalls = g_reentries = 0;
        g_initResult = -1;
        TCallProcs procs = {how == Reenter::ExitOnEveryMessage
                                ? reinterpret_cast<void*>(ExitOnEveryMessage)
                                : nullptr,
                            reinterpret_cast<void*>(ReenterFromFrame), nullptr,
                            reinterpret_cast<void*>(CountClose)};
        const uint32_t window = krelInit(optNoLog, &procs, 0, 0, 120, 90, "reentry", 0);
        krelStart(); // returns once the engine went down
        EXPECT_EQ(g_closeCalls, 1) << int(how);
        EXPECT_FALSE(krel::Frame().running) << int(how);
        if (how == Reenter::Init) {
            EXPECT_EQ(g_initResult, 0); // refused
            EXPECT_EQ(g_frames, 3);
            EXPECT_EQ(krel::plat::WindowHandle(), window); // the same window all along
        }
        if (how == Reenter::ExitOnEveryMessage) {
            EXPECT_LT(g_reentries, 50); // a few messages, not a spin
        }
    }
}

namespace {
std::atomic<uint32_t> g_firstElapsed{0};
void FirstElapsed(uint32_t elapsed) {
    uint32_t expected = 0xFFFFFFFF;
    g_firstElapsed.compare_exchange_strong(expected, elapsed);
}
} // namespace

TEST_F(Lifecycle, StartUpKeepsAPauseAndARestartBeginsAfresh) {
    // A game that starts paused: the clock stands still from the first frame.
    krelPause();
    StartEngine(optNoLog);
    uint32_t* time = nullptr;
    uint32_t* step = nullptr;
    krelGetTimes(&time, &step);
    SetTicks(200000);
    krelRender();
    SetTicks(200040);
    krelRender();
    EXPECT_EQ(*time, 0u);
    krelPause();
    SetTicks(200080);
    krelRender();
    EXPECT_EQ(*time, 40u);

    // The first run leaves a clock, a timer's last call and input behind.
    const int32_t slot = krelAddTimer(1, FirstElapsed, 1);
    ASSERT_GE(slot, 0);
    g_firstElapsed = 0xFFFFFFFF;
    for (int i = 0; i < 500 && g_firstElapsed == 0xFFFFFFFF; ++i) {
        krel::plat::Sleep(2);
        AdvanceTicks(10);
        krelRender();
    }
    ASSERT_NE(g_firstElapsed, 0xFFFFFFFFu);
    Deliver(WM_MOUSEMOVE, MK_LBUTTON, 12 | 34 << 16);
    ASSERT_EQ(krelGetInputs()->MouseX, 12);
    krelDestroy();

    // A complete teardown and a new start: the same state as the first start.
    StartEngine(optNoLog);
    EXPECT_EQ(*time, 0u);
    EXPECT_EQ(*step, 0u);
    const TInputs zero{};
    EXPECT_EQ(std::memcmp(krelGetInputs(), &zero, sizeof zero), 0);
    SetTicks(300000);
    krelRender();
    SetTicks(300050);
    krelRender(); // the clock stands at 50
    g_firstElapsed = 0xFFFFFFFF;
    ASSERT_EQ(krelAddTimer(0, FirstElapsed, 1), 0);
    for (int i = 0; i < 2500 && g_firstElapsed == 0xFFFFFFFF; ++i)
        krel::plat::Sleep(2);
    EXPECT_EQ(g_firstElapsed, 50u); // measured from 0, not from the old run's last call
}
