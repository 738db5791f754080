// The speed test as a program of its own, in a virtual X server of 1024 x 768 of its own (the
// display mode the demo asks for), driven by real pointer and key events (xdotool) and watched
// through the pixels of the screen: smoke, the frame-rate line, the slider that sets the alpha
// threshold, Escape; and runs without its pack or with a damaged one.
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (None, Bool) that clash with its names.
#include "x11_programs.h"

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using krel::testing::FindWindow;
using krel::testing::Shot;
namespace fs = std::filesystem;

// The demo's screen: 256 pixels per world unit both ways (world 4 x 3).
constexpr int kWidth = 1024, kHeight = 768, kPixelsPerUnit = 256;

int Red(uint32_t rgb) {
    return int(rgb >> 16 & 0xFF);
}
int Green(uint32_t rgb) {
    return int(rgb >> 8 & 0xFF);
}

// Pixels of the smoke column that `match`: the left two thirds of the screen below the
// frame-rate line (the slider and the alpha line lie further right), every other pixel.
template <typename Match>
int ColumnPixels(const Shot& shot, Match match) {
    int count = 0;
    for (int y = 128; y < kHeight; y += 2)
        for (int x = 0; x < 704; x += 2)
            if (match(shot.At(x, y))) ++count;
    return count;
}
bool Lit(uint32_t c) {
    return (c >> 16 & 0xFF) > 40 || (c >> 8 & 0xFF) > 40 || (c & 0xFF) > 40;
}
int SmokePixels(const Shot& shot) {
    return ColumnPixels(shot, Lit);
}

// Pixels of the light red frame-rate line at its place, top left ((0.2, 0.2), glyphs 0.2 high).
int FrameRatePixels(const Shot& shot) {
    int red = 0;
    for (int y = 40; y < 112; ++y)
        for (int x = 40; x < 400; ++x) {
            const uint32_t c = shot.At(x, y);
            if (Red(c) > 150 && Red(c) - Green(c) > 50) ++red;
        }
    return red;
}

// A virtual X server of its own (Xvfb picks a free display); DISPLAY names it for this process
// and every program it starts.
class VirtualScreen {
public:
    VirtualScreen() {
        int fds[2];
        if (pipe(fds) != 0) return;
        server_ = krel::testing::StartChild([&] {
            close(fds[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
        });
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (server_ <= 0 || number.empty()) return;
        name_ = ":" + number;
        setenv("DISPLAY", name_.c_str(), 1);
        display_ = XOpenDisplay(name_.c_str());
    }
    ~VirtualScreen() {
        if (display_) XCloseDisplay(display_);
        if (server_ > 0) {
            kill(server_, SIGTERM);
            krel::testing::WaitForEnd(server_, 10);
        }
    }
    Display* display() const { return display_; }

private:
    pid_t server_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

// Sends pointer and key events through the X server, as a user's devices do.
void Xdotool(const std::string& args) {
    const std::string command = "xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The demo, started as `exe` from the working directory `cwd` with extra environment entries;
// killed when the test leaves it running.
struct Demo : krel::testing::ChildGuard {
    Demo(const std::string& exe, const std::string& cwd,
         const std::vector<std::pair<std::string, std::string>>& env = {})
        : ChildGuard(krel::testing::StartChild([&] {
              if (chdir(cwd.c_str()) != 0) _exit(126);
              for (const auto& [name, value] : env)
                  setenv(name.c_str(), value.c_str(), 1);
              execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
          })) {}
};

// Waits up to `seconds` until the screen shows what `done` looks for; false when it never did
// (or the program ended first).
template <typename Done>
bool WaitForScreen(Display* display, pid_t pid, Shot& shot, double seconds, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (krel::testing::Ended(pid)) return false;
        const Window window = FindWindow(display, "Spped Test");
        if (krel::testing::Viewable(display, window) &&
            shot.Take(display, DefaultRootWindow(display), kWidth, kHeight) && done(shot))
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// The mean count of smoke pixels over a few screens a little apart (the smoke moves).
double MeanSmoke(Display* display) {
    Shot shot;
    int total = 0;
    for (int i = 0; i < 6; ++i) {
        if (!shot.Take(display, DefaultRootWindow(display), kWidth, kHeight)) return -1;
        total += SmokePixels(shot);
        std::this_thread::sleep_for(250ms);
    }
    return total / 6.0;
}

// Sends Escape pressed and released and expects the demo to end with status 0 within the next
// once-per-second checks.
void EscapeEndsTheDemo(pid_t pid) {
    Xdotool("key Escape");
    const int status = krel::testing::WaitForEnd(pid, 15);
    ASSERT_NE(status, -1) << "the demo did not end after Escape";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A fresh directory under the test's temporary directory.
fs::path FreshDirectory(const std::string& name) {
    // Named after this process too: test runs of other build trees may share the directory.
    const fs::path dir = fs::path(::testing::TempDir()) / (name + "." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Lines the text spy wrote: "<text set>\t<text of the alpha line>".
std::vector<std::pair<std::string, std::string>> SpyLines(const fs::path& file) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) lines.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return lines;
}

TEST(SpeedTest, SmokeFrameRateSliderThresholdAndEscape) {
    VirtualScreen screen;
    Display* display = screen.display();
    ASSERT_NE(display, nullptr) << "no virtual X server";

    // Started from a directory of its own: the demo still finds img.pak beside its executable.
    // The spy reports, once per second, the frame-rate text and the alpha line's text, which
    // runs past the right edge of the screen.
    const fs::path dir = FreshDirectory("speedtest_run");
    const fs::path spy = dir / "texts.txt";
    // Under AddressSanitizer its runtime need not come first in the program's libraries.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const Demo demo(
        SPEEDTEST_EXE, dir.string(),
        {{"LD_PRELOAD", TEXT_SPY_LIBRARY},
         {"KREL_TEXT_SPY", spy.string()},
         {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}});
    const pid_t pid = demo.pid;
    ASSERT_GT(pid, 0);

    // The frame-rate line appears after about a second and reads "fps=" and a number; the smoke
    // rises below it.
    Shot shot;
    ASSERT_TRUE(WaitForScreen(display, pid, shot, 40, [](const Shot& s) {
        return FrameRatePixels(s) > 100 && SmokePixels(s) > 2000;
    })) << "no frame-rate line or no smoke";
    // Full screen at the mode the demo asked for.
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(display, FindWindow(display, "Spped Test"), &attrs));
    EXPECT_EQ(attrs.width, kWidth);
    EXPECT_EQ(attrs.height, kHeight);
    std::vector<std::pair<std::string, std::string>> texts = SpyLines(spy);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().first.rfind("fps=", 0), 0u) << texts.front().first;
    // Until the slider moves, the alpha line shows the engine's start-up threshold.
    EXPECT_EQ(texts.front().second, "glAlphaFunc(GL_GREATER,0.01);");

    // The column at full strength (particles live 3 seconds), then the knob dragged from its
    // start (value 1) to value 85: x = track start + 85% of the track, in pixels.
    std::this_thread::sleep_for(3s);
    const double before = MeanSmoke(display);
    const double trackStart = 3.0 + (100 - 85) * 0.75 / 200, trackLength = 85 * 0.75 / 100;
    const int y = int(2.55 * kPixelsPerUnit);
    const int from = int((trackStart + 0.01 * trackLength) * kPixelsPerUnit);
    const int to = int((trackStart + 0.85 * trackLength) * kPixelsPerUnit);
    Xdotool("mousemove " + std::to_string(from) + " " + std::to_string(y) + " mousedown 1");
    for (int x = from + 20; x < to; x += 20)
        Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
    Xdotool("mousemove " + std::to_string(to) + " " + std::to_string(y) + " mouseup 1");

    // The alpha line reads the new call within the next second or two.
    std::string alphaLine;
    for (int i = 0; i < 40 && alphaLine != "glAlphaFunc(GL_GREATER,0.85);"; ++i) {
        std::this_thread::sleep_for(100ms);
        texts = SpyLines(spy);
        if (!texts.empty()) alphaLine = texts.back().second;
    }
    EXPECT_EQ(alphaLine, "glAlphaFunc(GL_GREATER,0.85);");
    // The threshold cuts away the particles' soft parts: far less smoke (about a fifteenth).
    const double after = MeanSmoke(display);
    EXPECT_LT(after, before / 4) << "smoke pixels before " << before << ", after " << after;
    EXPECT_GT(after, 0);

    // Escape held through a once-per-second check does not end the demo...
    Xdotool("keydown Escape");
    std::this_thread::sleep_for(2500ms);
    EXPECT_FALSE(krel::testing::Ended(pid)) << "the demo ended while Escape was held";
    Xdotool("keyup Escape");
    // ... pressed and released, it does, normally.
    EscapeEndsTheDemo(pid);
}

// A run whose img.pak is missing or damaged: no smoke texture and no slider texture, but the
// demo runs, draws its particles plain, and ends normally.
enum class Pack { Missing, Damaged };

class SpeedTestWithoutItsImages : public ::testing::TestWithParam<Pack> {};

TEST_P(SpeedTestWithoutItsImages, RunsAndEndsNormally) {
    VirtualScreen screen;
    Display* display = screen.display();
    ASSERT_NE(display, nullptr) << "no virtual X server";

    // A copy of the executable in a directory of its own, beside no pack or a damaged one: the
    // directory and its entries are kept, every chunk's compressed bytes are garbage.
    const bool damaged = GetParam() == Pack::Damaged;
    const fs::path dir = FreshDirectory(damaged ? "speedtest_damaged" : "speedtest_missing");
    const fs::path exe = dir / "speedtest";
    fs::copy_file(SPEEDTEST_EXE, exe);
    if (damaged) {
        std::ifstream in(KREL_SPEEDTEST_PACK, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 20u);
        const uint32_t count = uint8_t(bytes[16]) | uint8_t(bytes[17]) << 8 |
                               uint8_t(bytes[18]) << 16 | uint32_t(uint8_t(bytes[19])) << 24;
        for (size_t i = 20 + size_t(count) * 32; i < bytes.size(); ++i)
            bytes[i] = char(0xA5 ^ i);
        std::ofstream(dir / "img.pak", std::ios::binary) << bytes;
    }

    const Demo demo(exe.string(), dir.string());
    const pid_t pid = demo.pid;
    ASSERT_GT(pid, 0);
    // The particles are plain hexagons, yellow in the middle, not grey smoke; the font does not
    // come from the pack, so the frame-rate line shows after about a second. (It also tells that
    // the demo is settled: a key pressed in the first moments after its window appears may not
    // reach it yet.)
    Shot shot;
    EXPECT_TRUE(WaitForScreen(display, pid, shot, 40, [](const Shot& s) {
        const int yellow = ColumnPixels(
            s, [](uint32_t c) { return Red(c) > 200 && Green(c) > 150 && (c & 0xFF) < 60; });
        return FrameRatePixels(s) > 100 && yellow > 100;
    })) << "no frame-rate line or no plain particles";
    EscapeEndsTheDemo(pid);
}

INSTANTIATE_TEST_SUITE_P(Pack, SpeedTestWithoutItsImages,
                         ::testing::Values(Pack::Missing, Pack::Damaged),
                         [](const ::testing::TestParamInfo<Pack>& info) {
                             return info.param == Pack::Missing ? "Missing" : "Damaged";
                         });

} // namespace
