// The run mode's switches driving whole runs: the fixed clock (engine time, frame statistics and
// timers at virtual times on the frame's thread), captures of listed frames counted on the main
// out port, the end after a number of frames, and a replayed input session.
#include "harness.h"

#include "engine/frame/frame.h"
#include "engine/frame/log.h"
#include "engine/platform/platform.h"
#include "engine/platform/session_file.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace krel::testing;

namespace {

const char* const kSwitches[] = {"KREL_FIXED_STEP", "KREL_CAPTURE", "KREL_CAPTURE_FRAMES",
                                 "KREL_EXIT_AFTER", "KREL_RECORD",  "KREL_REPLAY"};

class RunFrame : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kSwitches)
            unsetenv(name);
        std::remove(krel::log::PathFor(krel::plat::ExecutablePath()).c_str());
        dir_ = "/tmp/krel_run_frame_test." + std::to_string(getpid());
        mkdir(dir_.c_str(), 0755);
    }
    void TearDown() override {
        krelDestroy();
        UseRealClock();
        for (const char* name : kSwitches)
            unsetenv(name);
        std::system(("rm -rf " + dir_).c_str());
    }
    bool Logged(const std::string& line) const {
        const std::vector<std::string> lines = LogLines();
        return std::count(lines.begin(), lines.end(), line) == 1;
    }
    std::string dir_;
};

uint32_t PngCentre(const std::string& path, uint32_t& width) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return 0xDEAD;
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return 0xDEAD;
    width = img.width;
    const uint8_t* p = &rgb[(size_t(img.height / 2) * img.width + img.width / 2) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Main out port frames seen by the render callback; each is cleared to a red of its number.
int g_mainFrames = 0;
int g_otherFrames = 0;
uint32_t g_timeAtFrame[16] = {};
void PaintFrameNumber(uint8_t port) {
    if (port != 0) {
        ++g_otherFrames;
        return;
    }
    ++g_mainFrames;
    uint32_t *time = nullptr, *step = nullptr;
    krelGetTimes(&time, &step);
    if (g_mainFrames < 16) g_timeAtFrame[g_mainFrames] = *time;
    glClearColor(float(g_mainFrames * 10) / 255.0f, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

TEST_F(RunFrame, CapturesListedMainOutPortFramesAndEndsAfterN) {
    setenv("KREL_FIXED_STEP", "10", 1);
    setenv("KREL_CAPTURE", dir_.c_str(), 1);
    setenv("KREL_CAPTURE_FRAMES", "2,4-5,9", 1);
    setenv("KREL_EXIT_AFTER", "5", 1);
    g_mainFrames = g_otherFrames = 0;
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(PaintFrameNumber), nullptr, nullptr};
    // The real clock stands still: only the fixed clock can make the frames advance.
    StartEngine(0, &procs, 160, 120);
    // A second out port in the corner: its frames are not counted.
    ASSERT_NE(krelAddOutPort(0, 0, 40, 30, 0), nullptr);
    krelStart();

    EXPECT_EQ(g_mainFrames, 5); // nothing drawn after frame 5
    EXPECT_GE(g_otherFrames, 4);
    for (int f = 1; f <= 5; ++f)
        EXPECT_EQ(g_timeAtFrame[f], uint32_t(10 * f)) << f;
    for (int f : {1, 2, 3, 4, 5, 9}) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", f);
        uint32_t width = 0;
        const uint32_t centre = PngCentre(dir_ + name, width);
        if (f == 2 || f == 4 || f == 5) {
            EXPECT_EQ(width, 160u) << f;
            EXPECT_EQ(centre, uint32_t(f * 10) << 16) << f;
        } else {
            EXPECT_EQ(centre, 0xDEADu) << "frame " << f << " was not listed or never drawn";
        }
    }
    EXPECT_TRUE(Logged("Fixed clock: 10 ms per frame"));
    EXPECT_TRUE(Logged("Frames from 9 listed in KREL_CAPTURE_FRAMES were not captured: the run"
                       " ended after frame 5"));
    EXPECT_TRUE(Logged("Normal exiting..."));
}

TEST_F(RunFrame, AnUnwritableDirectoryIsLoggedOnceAndTheProgramRunsOn) {
    const std::string missing = dir_ + "/no/such/dir";
    setenv("KREL_CAPTURE", missing.c_str(), 1);
    setenv("KREL_CAPTURE_FRAMES", "1-3", 1);
    setenv("KREL_EXIT_AFTER", "3", 1);
    setenv("KREL_FIXED_STEP", "0", 1);
    g_mainFrames = 0;
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(PaintFrameNumber), nullptr, nullptr};
    StartEngine(0, &procs, 160, 120);
    // The real clock is kept; frames are paced by the test clock then.
    for (int i = 0; i < 3; ++i) {
        AdvanceTicks(20);
        krelRender();
    }
    EXPECT_EQ(g_mainFrames, 3);
    EXPECT_TRUE(Logged("KREL_FIXED_STEP=\"0\" refused: the step is a whole number of milliseconds"
                       " from 1 to 1000; the real clock is kept"));
    EXPECT_TRUE(Logged("KREL_CAPTURE=\"" + missing +
                       "\" refused: the directory cannot be written; no frames are captured"));
    uint32_t *time = nullptr, *step = nullptr;
    krelGetTimes(&time, &step);
    EXPECT_EQ(*step, 20u);
    // The end after frame 3 is asked for: the next frame's messages take the engine down.
    krelRender();
    EXPECT_FALSE(krel::Frame().running);
}

// Timer calls: which timer, the engine time, the elapsed time passed and the calling thread.
struct TimerCall {
    char timer;
    uint32_t time;
    uint32_t elapsed;
    std::thread::id thread;
};
std::vector<TimerCall> g_calls;
uint32_t Now() {
    uint32_t *time = nullptr, *step = nullptr;
    krelGetTimes(&time, &step);
    return *time;
}
void AsyncTimer(uint32_t elapsed) {
    g_calls.push_back({'a', Now(), elapsed, std::this_thread::get_id()});
}
void SyncTimer(uint32_t elapsed) {
    g_calls.push_back({'s', Now(), elapsed, std::this_thread::get_id()});
}
int32_t g_selfDeleting = -1;
void SelfDeletingTimer(uint32_t elapsed) {
    g_calls.push_back({'d', Now(), elapsed, std::this_thread::get_id()});
    krelDeleteTimer(g_selfDeleting);
}

TEST_F(RunFrame, FixedClockFiresTimersAtTheirVirtualTimesOnTheFrameThread) {
    setenv("KREL_FIXED_STEP", "16", 1);
    g_calls.clear();
    StartEngine(optNoLog, nullptr, 160, 120);
    ASSERT_GE(krelAddTimer(0, AsyncTimer, 40), 0);
    ASSERT_GE(krelAddTimer(1, SyncTimer, 25), 0);
    g_selfDeleting = krelAddTimer(0, SelfDeletingTimer, 30);
    ASSERT_GE(g_selfDeleting, 0);
    // No wall time passes; every frame is drawn at once.
    for (int i = 0; i < 10; ++i)
        krelRender();
    EXPECT_EQ(Now(), 160u);
    EXPECT_EQ(krelGetMainOutPort()->FrameDelta, 16u);

    std::string order;
    std::vector<uint32_t> times;
    for (const TimerCall& c : g_calls) {
        order += c.timer;
        times.push_back(c.time);
        EXPECT_EQ(c.thread, std::this_thread::get_id());
    }
    // Asynchronous timers are called for each of their times (40, 80, 120, 160; the
    // self-deleting one at 30 only), in the order of those times; the synchronous one is served
    // after them, once in each frame that passed one of its times (25, 50, 75, 100, 125, 150).
    EXPECT_EQ(order, "dsasassasas");
    const std::vector<uint32_t> want = {32, 32, 48, 64, 80, 80, 112, 128, 128, 160, 160};
    EXPECT_EQ(times, want);
}

TEST_F(RunFrame, ReplayFeedsRecordedInputAtItsFramesAndLogsItsEnd) {
    // A session recorded with a step of 20 ms: Space pressed before frame 3, released before 5.
    krel::plat::session::SessionWriter w(20);
    w.Message(2, WM_KEYDOWN, VK_SPACE, 0x00390001);
    w.KeyState(2, VK_SPACE, 0x81, true);
    w.Message(4, WM_KEYUP, VK_SPACE, int32_t(0xC0390001u));
    w.KeyState(4, VK_SPACE, 0x01, false);
    w.Finish();
    const std::vector<uint8_t> bytes = w.Take();
    const std::string path = dir_ + "/run.krs";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    setenv("KREL_REPLAY", path.c_str(), 1);
    StartEngine(0, nullptr, 160, 120);

    std::string down;
    for (int frame = 1; frame <= 6; ++frame) {
        krelRender();
        down += (krelGetAsyncKeyState(VK_SPACE) & 0x8000) ? '1' : '0';
    }
    // Items tagged with frame 2 are handed over before frame 3 is drawn; the release (4) before
    // frame 5.
    EXPECT_EQ(down, "001100");
    EXPECT_EQ(Now(), 120u); // the recorded run's clock
    EXPECT_TRUE(Logged("Replaying input from \"" + path +
                       "\" with the fixed clock it was recorded with; real input is ignored"));
    EXPECT_TRUE(Logged("Replay of \"" + path +
                       "\" ended: its input ran out after frame 4; real input stays ignored"));
}

TEST_F(RunFrame, RefusedSessionsLeaveRealInput) {
    struct Case {
        const char* record;
        const char* replay;
        const char* line;
    };
    const std::string damaged = dir_ + "/damaged.krs";
    std::ofstream(damaged, std::ios::binary) << "not a session";
    const Case cases[] = {
        {"rec.krs", "rep.krs",
         "KREL_RECORD and KREL_REPLAY refused: a run cannot record and replay at once; real"
         " input is used and nothing is recorded"},
        {nullptr, damaged.c_str(), nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.record) setenv("KREL_RECORD", (dir_ + "/" + c.record).c_str(), 1);
        if (c.replay)
            setenv("KREL_REPLAY", c.replay[0] == '/' ? c.replay : (dir_ + "/" + c.replay).c_str(),
                   1);
        StartEngine(0, nullptr, 160, 120);
        krelRender();
        krelDestroy();
        const std::vector<std::string> lines = LogLines();
        if (c.line) {
            EXPECT_TRUE(Logged(c.line));
            EXPECT_NE(access((dir_ + "/" + c.record).c_str(), F_OK), 0) << "nothing recorded";
        } else {
            const std::string prefix = "KREL_REPLAY=\"" + damaged + "\" refused: ";
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& l) {
                                        return l.compare(0, prefix.size(), prefix) == 0 &&
                                               l.find("; real input is used") != std::string::npos;
                                    }),
                      1);
        }
    }
}

} // namespace
