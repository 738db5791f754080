// A test fixture that runs a whole program (an example, a game) in the virtual X server, drives
// it the way its user would (keys, pointer and clicks through XTest, by xdotool) and watches its
// window's pixels. Include after GoogleTest: Xlib defines macros (None, Bool) that clash with its
// names.
#pragma once

#include "x11_programs.h"

#include <sys/prctl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace krel::testing {

using namespace std::chrono_literals;

// Channels of a pixel (0xRRGGBB).
inline int Red(uint32_t c) {
    return int(c >> 16 & 0xFF);
}
inline int Green(uint32_t c) {
    return int(c >> 8 & 0xFF);
}
inline int Blue(uint32_t c) {
    return int(c & 0xFF);
}

class ProgramTest : public ::testing::Test {
protected:
    // Starts the program `exe` and waits for its window `title`, of a client area of width x
    // height pixels, to be shown, with the pointer over its middle (the virtual X server gives
    // the keyboard to the window under the pointer).
    void Start(const std::string& exe, const char* title, int width, int height) {
        width_ = width, height_ = height;
        // Windows come and go while a program starts (and others' windows too): a window
        // that is gone by the time its title is read must not end the test.
        TolerateVanishedWindows();
        // The X server resets when its last client leaves (the previous test's): it takes new
        // connections again a moment later.
        for (auto start = std::chrono::steady_clock::now();
             !display_ && std::chrono::steady_clock::now() - start < 10s;
             std::this_thread::sleep_for(50ms))
            display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test that failed hard
            execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (auto start = std::chrono::steady_clock::now();
             std::chrono::steady_clock::now() - start < 20s; std::this_thread::sleep_for(50ms)) {
            ASSERT_FALSE(Ended(pid_)) << exe << " ended at start-up";
            window_ = FindWindow(display_, title);
            if (Viewable(display_, window_)) break;
        }
        ASSERT_TRUE(Viewable(display_, window_)) << "no window \"" << title << '"';
        MoveTo(width_ / 2, height_ / 2);
    }

    void TearDown() override {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (display_) XCloseDisplay(display_);
    }

    // Sends pointer and key events through the X server, as a user's devices do; pointer
    // positions of "mousemove --window" are window pixels.
    void Xdotool(const std::string& args) {
        const std::string command = "xdotool " + args;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void MoveTo(int x, int y) {
        Xdotool("mousemove --window " + std::to_string(window_) + " " + std::to_string(x) + " " +
                std::to_string(y));
    }
    void ClickAt(int x, int y) {
        MoveTo(x, y);
        Xdotool("click 1");
    }

    // Waits up to `seconds` until the window shows what `done` looks for. When it never does,
    // the window's last picture is written next to the test log (a PPM image).
    bool WaitFor(const std::function<bool(const Shot&)>& done, double seconds = 20) {
        const auto limit = std::chrono::duration<double>(seconds);
        for (auto start = std::chrono::steady_clock::now();
             std::chrono::steady_clock::now() - start < limit; std::this_thread::sleep_for(20ms)) {
            if (Ended(pid_)) return false;
            if (shot_.Take(display_, window_, width_, height_) && done(shot_)) return true;
        }
        if (shot_.image) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            const std::string file = ::testing::TempDir() + test->name() + ".ppm";
            if (FILE* out = std::fopen(file.c_str(), "wb")) {
                std::fprintf(out, "P6 %d %d 255\n", width_, height_);
                for (int y = 0; y < height_; ++y)
                    for (int x = 0; x < width_; ++x) {
                        const uint32_t c = shot_.At(x, y);
                        std::fputc(Red(c), out), std::fputc(Green(c), out),
                            std::fputc(Blue(c), out);
                    }
                std::fclose(out);
                std::fprintf(stderr, "the window's last picture: %s\n", file.c_str());
            }
        }
        return false;
    }

    // The program must end with status 0 within 10 seconds, its window closed (or after the
    // key that ends it was sent).
    void ExpectCleanEnd(bool closeWindow = true) {
        if (closeWindow) AskToClose(display_, window_);
        const int status = WaitForEnd(pid_, 10);
        pid_ = -1;
        ASSERT_NE(status, -1) << "the example did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    int width_ = 0, height_ = 0;
    pid_t pid_ = -1;
    Shot shot_;
};

} // namespace krel::testing
