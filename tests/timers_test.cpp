// Timers on their own threads: slots, synchronous and asynchronous calls, elapsed engine time.
#include "harness.h"

#include "engine/frame/frame.h"
#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace krel::testing;

namespace {

struct Calls {
    std::atomic<int> count{0};
    std::atomic<uint32_t> firstElapsed{0}; // of the first call after count was reset
    std::atomic<uint32_t> lastElapsed{0};
    std::atomic<bool> onMainThread{false};
};
Calls g_a, g_b;
std::thread::id g_mainThread;

void Record(Calls& c, uint32_t elapsed) {
    if (c.count == 0) c.firstElapsed = elapsed;
    c.lastElapsed = elapsed;
    c.onMainThread = std::this_thread::get_id() == g_mainThread;
    ++c.count;
}
void ProcA(uint32_t elapsed) {
    Record(g_a, elapsed);
}
void ProcB(uint32_t elapsed) {
    Record(g_b, elapsed);
}

// Waits (real time, generous limit) until the condition holds; the tests do not time anything.
template <typename F>
bool WaitFor(F condition, int limitMs = 5000) {
    for (int waited = 0; waited < limitMs; waited += 2) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        g_mainThread = std::this_thread::get_id();
        for (Calls* c : {&g_a, &g_b}) {
            c->count = 0;
            c->lastElapsed = 0;
        }
        StartEngine();
        SetTicks(500000);
        krelRender(); // the engine clock now stands at some T > 0
    }
    void TearDown() override {
        krelDestroy();
        UseRealClock();
    }
    void FrameAfter(uint32_t ms) {
        AdvanceTicks(ms);
        krelRender();
    }
};

} // namespace

TEST_F(Timers, SlotsAreTakenLowestFirstAndReused) {
    std::vector<int32_t> slots;
    for (int i = 0; i < 5; ++i)
        slots.push_back(krelAddTimer(0, ProcA, 100000));
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 1, 2, 3, -1}));
    krelDeleteTimer(7);
    krelDeleteTimer(-1);
    EXPECT_EQ(krelAddTimer(0, ProcA, 100000), -1);
    krelDeleteTimer(2);
    EXPECT_EQ(krelAddTimer(0, ProcB, 100000), 2);
    for (int i = 0; i < 4; ++i)
        krelDeleteTimer(i);
}

TEST_F(Timers, SynchronousCallbacksRunAtTheNextFrameOnTheRenderThread) {
    const uint32_t t0 = krel::EngineTime();
    ASSERT_EQ(krelAddTimer(1, ProcA, 5), 0);
    ASSERT_TRUE(WaitFor([] { return krel::Frame().timerPending.load(); }));
    EXPECT_EQ(g_a.count, 0); // due, but not called before a frame starts
    // Several periods without a frame produce one call.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    FrameAfter(20);
    EXPECT_EQ(g_a.count, 1);
    EXPECT_TRUE(g_a.onMainThread);
    // The first call of a never-used slot gets the whole engine time.
    EXPECT_EQ(g_a.lastElapsed, t0 + 20);

    ASSERT_TRUE(WaitFor([] { return krel::Frame().timerPending.load(); }));
    FrameAfter(16);
    EXPECT_EQ(g_a.count, 2);
    EXPECT_EQ(g_a.lastElapsed, 16u);
    krelDeleteTimer(0);
}

namespace {

// On its first call, waits until its timer fires again.
std::atomic<int> g_slowCalls{0};
void WaitForTheNextFiring(uint32_t) {
    if (g_slowCalls++ > 0) return;
    krel::Frame().timerPending = false;
    WaitFor([] { return krel::Frame().timerPending.load(); });
}

} // namespace

TEST_F(Timers, FiringDuringASynchronousCallIsServedAtTheNextFrame) {
    g_slowCalls = 0;
    ASSERT_EQ(krelAddTimer(1, WaitForTheNextFiring, 50), 0);
    ASSERT_TRUE(WaitFor([] { return krel::Frame().timerPending.load(); }));
    FrameAfter(10);
    ASSERT_EQ(g_slowCalls, 1);
    FrameAfter(10);
    EXPECT_EQ(g_slowCalls, 2);
    krelDeleteTimer(0);
}

TEST_F(Timers, AsynchronousCallbacksRunOnTheirThreadWithEngineTime) {
    FrameAfter(40);
    ASSERT_EQ(krelAddTimer(0, ProcA, 2), 0);
    ASSERT_TRUE(WaitFor([] { return g_a.count >= 1; }));
    EXPECT_FALSE(g_a.onMainThread);
    // The clock stands still between frames: later calls see no elapsed time.
    ASSERT_TRUE(WaitFor([] { return g_a.count >= 3; }));
    EXPECT_EQ(g_a.lastElapsed, 0u);

    // While paused the timer keeps being called, with elapsed time 0.
    krelPause();
    FrameAfter(50);
    g_a.count = 0;
    ASSERT_TRUE(WaitFor([&] { return g_a.count >= 1; }));
    EXPECT_EQ(g_a.firstElapsed, 0u);
    krelPause();

    // After a frame that advanced the clock, the next call reports that advance.
    krelDeleteTimer(0);
    // Wait until the old thread has ended: no call for a while.
    for (int seen = -1; seen != g_a.count;) {
        seen = g_a.count;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    g_a.count = 0;
    FrameAfter(25);
    ASSERT_EQ(krelAddTimer(0, ProcA, 2), 0);
    ASSERT_TRUE(WaitFor([] { return g_a.count >= 1; }));
    // A reused slot measures from the previous timer's last call.
    EXPECT_EQ(g_a.firstElapsed, 25u);
    krelDeleteTimer(0);
}

TEST_F(Timers, AReusedSlotIsServedOnlyByItsNewThread) {
    // The first timer's thread is still asleep when its slot is taken again.
    ASSERT_EQ(krelAddTimer(0, ProcA, 150), 0);
    krelDeleteTimer(0);
    ASSERT_EQ(krelAddTimer(0, ProcB, 100000), 0);
    // The old thread wakes after 150 ms and must end instead of calling the new procedure.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(g_a.count, 0);
    EXPECT_EQ(g_b.count, 0);
    krelDeleteTimer(0);
}

TEST_F(Timers, SynchronousTimerWaitsForFramesWhileInactive) {
    ASSERT_EQ(krelAddTimer(1, ProcA, 3), 0);
    Deliver(WM_ACTIVATEAPP, 0, 0);
    ASSERT_TRUE(WaitFor([] { return krel::Frame().timerPending.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g_a.count, 0); // no frames, no calls
    Deliver(WM_ACTIVATEAPP, 1, 0);
    FrameAfter(10);
    EXPECT_EQ(g_a.count, 1);
    krelDeleteTimer(0);
}

TEST_F(Timers, NilProcedureFreesItsSlotAtOnce) {
    ASSERT_EQ(krelAddTimer(0, nullptr, 1000000), 0);
    // With callback slot 2 nil the timer counts as the input thread, which ends at once too.
    ASSERT_TRUE(WaitFor([] {
        const int32_t slot = krelAddTimer(0, ProcA, 1000000);
        if (slot == 0) return true;
        krelDeleteTimer(slot);
        return false;
    }));
    krelDeleteTimer(0);
}
