// Start-up without a display, and a display connection that goes away while the engine runs:
// the calls return, the loop ends as it does for a destroyed window, and the program goes on;
// nothing in the library ends the process.
#include "harness.h"

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would hide.
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

using namespace krel::testing;

namespace {

// An environment variable set (or removed, for nullptr) for a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// A virtual X server of the test's own, which the test can take away.
class PrivateServer {
public:
    // Other virtual servers may start at the same moment and take the display it picked: it
    // tries again until one answers.
    PrivateServer() {
        for (int attempt = 0; attempt < 3 && name_.empty(); ++attempt)
            if (!Start()) Kill();
    }
    ~PrivateServer() { Kill(); }
    const std::string& Name() const { return name_; }
    // Ends the server (which removes its socket and lock file), forcibly if it lingers.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            usleep(50000);
        if (waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlives the test
            close(fds[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number once it listens.
        pollfd p{fds[0], POLLIN, 0};
        char number[16] = {};
        std::string name;
        if (pid_ > 0 && poll(&p, 1, 20000) == 1 && read(fds[0], number, sizeof number - 1) > 0)
            name = ":" + std::string(number, std::strcspn(number, "\n"));
        close(fds[0]);
        for (int i = 0; i < 40 && !name.empty(); ++i) {
            if (Display* probe = XOpenDisplay(name.c_str())) {
                XCloseDisplay(probe);
                name_ = name;
                return true;
            }
            usleep(50000);
        }
        return false;
    }

    pid_t pid_ = -1;
    std::string name_;
};

std::atomic<int> g_closed{0};
int g_frames = 0;
std::function<void()> g_atThirdFrame;

void OnClose() {
    ++g_closed;
}
void OnFrame(uint8_t) {
    if (++g_frames == 3 && g_atThirdFrame) g_atThirdFrame();
}
void OnInputs(uint32_t) {}

// krelStart, ended by krelExit if the loop is still running after a long while (so that a
// loop that never notices the loss fails the test instead of hanging it).
void StartGuarded() {
    std::atomic<bool> done{false};
    std::thread guard([&] {
        for (int i = 0; i < 300 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) krelExit();
    });
    krelStart();
    done = true;
    guard.join();
}

bool LogHas(const std::string& line) {
    const auto lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(Display, StartUpWithoutADisplayReturnsZeroLogsWhyAndTheProgramGoesOn) {
    g_closed = g_frames = 0;
    const char* display = std::getenv("DISPLAY");
    if (!display) GTEST_SKIP() << "an X display is needed for the start that follows";
    const std::string restored = display;
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(OnFrame),
                        reinterpret_cast<void*>(OnInputs), reinterpret_cast<void*>(OnClose)};
    const struct {
        const char* display;
        std::string reason;
    } cases[] = {
        {nullptr, "WINDOW_CREATE error: no display, DISPLAY is not set"},
        {":4095", "WINDOW_CREATE error: cannot open the display \":4095\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ScopedEnv env("DISPLAY", c.display);
        EXPECT_EQ(krelInit(optInputsTimer, &procs, 0, 0, 160, 120, "no display", 10), 0u);
        std::string log = ReadLog();
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_EQ(krelInit2(0, &procs, 0, 0, 160, 120, 0, 10), 0u);
        log = ReadLog();
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        krelStart(); // nothing to run: returns at once
        krelRender();
        krelDestroy();
        EXPECT_EQ(g_closed, 0);
        EXPECT_EQ(g_frames, 0);
    }
    // The display back: the next start opens the window.
    ASSERT_STREQ(std::getenv("DISPLAY"), restored.c_str());
    g_atThirdFrame = [] { krelExit(); };
    EXPECT_NE(krelInit(optNoLog, &procs, 0, 0, 160, 120, "display", 10), 0u);
    StartGuarded();
    EXPECT_EQ(g_frames, 3);
    EXPECT_EQ(g_closed, 1);
}

// The X server closes the engine's connection (as xkill does to a window's client).
TEST(Display, AClosedConnectionEndsTheLoopAsADestroyedWindowAndLaterStartsSayWhy) {
    g_closed = g_frames = 0;
    Display* other = XOpenDisplay(nullptr);
    if (!other) GTEST_SKIP() << "an X display is needed";
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(OnFrame),
                        reinterpret_cast<void*>(OnInputs), reinterpret_cast<void*>(OnClose)};
    // The device mouse and the cursor's pointer queries have connections of their own.
    const uint32_t window =
        krelInit(optInputsTimer | optDirectInput, &procs, 0, 0, 160, 120, "lost", 10);
    ASSERT_NE(window, 0u);
    krelEnableCursor(nullptr, 0.1f, 0.1f);
    g_atThirdFrame = [&] {
        XKillClient(other, window);
        XSync(other, False);
    };
    StartGuarded();
    EXPECT_EQ(g_closed, 1) << "the loop did not end through the window's teardown";
    EXPECT_TRUE(LogHas("Normal exiting..."));
    XCloseDisplay(other);

    // The window system stays down for the rest of the process; a start says so and returns.
    EXPECT_EQ(krelInit(optInputsTimer, &procs, 0, 0, 160, 120, "again", 10), 0u);
    EXPECT_TRUE(LogHas("WINDOW_CREATE error: the connection to the X server was lost"));
    krelStart();
    EXPECT_EQ(g_closed, 1);
}

TEST(Display, TheXServerGoingAwayEndsTheLoopAndTheProgramGoesOn) {
    g_closed = g_frames = 0;
    if (!std::getenv("DISPLAY") || std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb and an X display are needed";
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(OnFrame),
                        reinterpret_cast<void*>(OnInputs), reinterpret_cast<void*>(OnClose)};
    {
        PrivateServer server;
        ASSERT_FALSE(server.Name().empty()) << "no virtual X server of the test's own";
        ScopedEnv env("DISPLAY", server.Name().c_str());
        ASSERT_NE(
            krelInit(optInputsTimer | optDirectInput, &procs, 0, 0, 160, 120, "server goes", 10),
            0u);
        krelEnableCursor(nullptr, 0.1f, 0.1f);
        g_atThirdFrame = [&] { server.Kill(); };
        StartGuarded();
        EXPECT_EQ(g_closed, 1) << "the loop did not end through the window's teardown";
    }
    // The display of the test run is there, but the window system stays down; a start says
    // so and returns.
    EXPECT_EQ(krelInit(optInputsTimer, &procs, 0, 0, 160, 120, "again", 10), 0u);
    EXPECT_TRUE(LogHas("WINDOW_CREATE error: the connection to the X server was lost"));
    krelStart();
    EXPECT_EQ(g_closed, 1);
}
