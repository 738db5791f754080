// The engine's lifecycle, main loop and frame: start-up, the engine clock, frame caps, options,
// teardown.
#include "harness.h"

#include "engine/frame/extensions.h"
#include "engine/frame/frame.h"
#include "engine/frame/window.h"
#include "engine/platform/platform.h"
#include "engine/platform/testhooks.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace krel::testing;

namespace {

// CountRender records its calls in these globals because the engine takes callbacks as bare
// function pointers, with no place for a fixture pointer. SetUp clears them, so each test counts
// from zero.
int g_renderCalls = 0;
std::vector<uint8_t> g_renderPorts;
void CountRender(uint8_t port) {
    ++g_renderCalls;
    g_renderPorts.push_back(port);
}

// The fixture does not start the engine: each test does that itself, since the options and
// callbacks it needs are start-up arguments.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_renderCalls = 0;
        g_renderPorts.clear();
    }
    // Runs after a failed ASSERT too, so an aborted test leaves neither a live engine nor a faked
    // clock to the next one.
    void TearDown() override {
        krelDestroy();
        UseRealClock();
    }
    // Draws one frame at the given tick count.
    void FrameAt(uint32_t ticks) {
        // The tick count is absolute, not an increment, and has to be set before krelRender
        // measures the frame against it.
        SetTicks(ticks);
        krelRender();
    }
    uint32_t Time() const { return krel::EngineTime(); }
    uint32_t Step() const { return krel::FrameStep(); }
};

} // namespace

TEST_F(FrameTest, RenderDrawsNothingBeforeStartButAtOnceWhenEmbeddedOrRunning) {
    // The render callback is slot 1 of the four, the same index that krelRegisterProc takes.
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(CountRender), nullptr, nullptr};
    UseTestClock();
    krelInit(optNoLog, &procs, 0, 0, 160, 120, "t", 0);
    krelRender();
    EXPECT_EQ(g_renderCalls, 0);
    EXPECT_EQ(krelGetMainOutPort()->FrameCount, 0u);

    krel::Frame().running = true; // what krelStart does before its loop
    krelRender();
    EXPECT_EQ(g_renderCalls, 1);
}

TEST_F(FrameTest, ClearsTheFrameToTheClearColour) {
    StartEngine();
    krelSetClearColor(1.0f, 0.5f, 0.0f);
    Image img = RenderAndCapture();
    ASSERT_EQ(img.width, 160);
    // The green channel is 0.5 * 255 = 127.5, which may come out as 0x7F or 0x80; the tolerance of
    // 1 accepts both. The two opposite corners show that the clear covers the whole client area.
    EXPECT_TRUE(PixelIs(img, 0, 0, 0xFF8000, 1, "clear_colour"));
    EXPECT_TRUE(PixelIs(img, 159, 119, 0xFF8000, 1, "clear_colour"));

    // With optNoClear the frame keeps what was drawn into it.
    krelSetClearColor(0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(krelIncludeOpt(optNoClear));
    // Green is neither the old clear colour nor the new one: blue in the captured frame would mean
    // that the engine had cleared with its own colour after all.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    img = RenderAndCapture();
    EXPECT_TRUE(PixelIs(img, 80, 60, 0x00FF00, 1, "no_clear"));
}

TEST_F(FrameTest, FirstFrameMeasuresFromTickZeroAndFpsCountsCompletedSeconds) {
    StartEngine();
    TOutPort* main = krelGetMainOutPort();
    FrameAt(200000);
    EXPECT_EQ(main->FrameDelta, 200000u); // LastFrameTime starts at 0
    EXPECT_EQ(Step(), 0u);                // the new window's activation came first
    // A delta of 200000 ms completes a second at once, with just this frame in it: FPS becomes 1
    // and the count starts again at 0.
    EXPECT_EQ(main->FPS, 1u);
    EXPECT_EQ(main->FrameCount, 0u);
    // Ten steps of 100 ms add up to exactly 1000 ms, so the second closes on the last of them and
    // the frame at 201050 opens a new one with 50 ms.
    for (int i = 1; i <= 10; ++i)
        FrameAt(200000 + i * 100);
    EXPECT_EQ(main->FPS, 10u); // the tenth frame completed the second
    EXPECT_EQ(main->SecondTime, 0u);
    FrameAt(201050);
    EXPECT_EQ(main->FrameCount, 1u);
    EXPECT_EQ(main->SecondTime, 50u);
}

TEST_F(FrameTest, EngineClockAdvancesByFrameTimeAndStopsWhilePaused) {
    StartEngine();
    // The first frame only absorbs the activation of the new window, with a step of 0; the clock
    // is compared from here on.
    FrameAt(200000);
    const uint32_t start = Time();
    FrameAt(200016);
    EXPECT_EQ(Step(), 16u);
    EXPECT_EQ(Time(), start + 16);

    // krelPause is a toggle: this call stops the clock, and the same call further down lets it run
    // again.
    krelPause();
    FrameAt(200050);
    EXPECT_EQ(Step(), 0u);
    EXPECT_EQ(Time(), start + 16);
    EXPECT_EQ(krelGetMainOutPort()->FrameDelta, 34u); // frames are still drawn and measured

    krelPause();
    // The step is 200060 - 200050 = 10, not 44: the paused frame still moved the last frame time
    // on, so paused time is not made up later. The clock reads 16 + 10 = 26 past the start.
    FrameAt(200060);
    EXPECT_EQ(Step(), 10u);
    EXPECT_EQ(Time(), start + 26);

    // krelGetTimes hands out the live values.
    uint32_t* time = nullptr;
    uint32_t* step = nullptr;
    krelGetTimes(&time, &step);
    ASSERT_TRUE(time && step);
    EXPECT_EQ(*time, Time());
    EXPECT_EQ(*step, 10u);
}

TEST_F(FrameTest, FrameAfterActivationDoesNotCountTheInactiveTime) {
    StartEngine();
    FrameAt(200000);
    const uint32_t start = Time();
    Deliver(WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(krel::Frame().appActive);
    Deliver(WM_ACTIVATEAPP, 2, 0); // 2 counts as activation too
    EXPECT_TRUE(krel::Frame().appActive);
    // The gap of 60000 ms is dropped whole. Only the first frame after activation is treated so;
    // the next one counts its 20 ms as usual.
    FrameAt(260000);
    EXPECT_EQ(Step(), 0u);
    EXPECT_EQ(Time(), start);
    FrameAt(260020);
    EXPECT_EQ(Step(), 20u);
}

TEST_F(FrameTest, OnlyTheMainOutPortAdvancesTheClock) {
    StartEngine();
    POutPort second = krelAddOutPort(0, 0, 80, 60, 0);
    ASSERT_NE(second, nullptr);
    FrameAt(200000);
    const uint32_t start = Time();
    // Selects the added port, index 1, for the next krelRender; index 0 is the main one.
    krel::Frame().currentOutPort = 1;
    FrameAt(200040);
    EXPECT_EQ(Step(), 0u);
    EXPECT_EQ(Time(), start);
    krel::Frame().currentOutPort = 0;
    // The step is 50, not 10: the main port measures from its own last frame at 200000, which the
    // second port's frame at 200040 left alone.
    FrameAt(200050);
    EXPECT_EQ(Step(), 50u);
}

TEST_F(FrameTest, FrameIntervalSkipsDrawingAndSwapping) {
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(CountRender), nullptr, nullptr};
    StartEngine(optNoLog, &procs);
    TOutPort* main = krelGetMainOutPort();
    FrameAt(200000);
    main->FrameInterval = 100;
    const int before = g_renderCalls;
    // 99 ms is below the interval, so the frame is skipped and FrameTime stays at 200000. That
    // lets the wait add up: at 200100 the difference is 100, not 1, and the frame is drawn.
    FrameAt(200099);
    EXPECT_EQ(g_renderCalls, before);
    EXPECT_EQ(main->FrameTime, 200000u);
    FrameAt(200100);
    EXPECT_EQ(g_renderCalls, before + 1);
    // Tick wrap-around: the difference is taken modulo 2^32.
    FrameAt(0xFFFFFFF0u);
    // From 0xFFFFFFF0 to 0x10 is 0x20 = 32 ms modulo 2^32, too soon to draw. At 0x80 it is 0x90 =
    // 144 ms, still measured from the last drawn frame, and one more is drawn.
    FrameAt(0x00000010u);
    EXPECT_EQ(g_renderCalls, before + 2);
    FrameAt(0x00000080u);
    EXPECT_EQ(g_renderCalls, before + 3);
}

TEST_F(FrameTest, RuntimeOptionSwitches) {
    StartEngine();
    EXPECT_TRUE(krelIncludeOpt(optNoClear));
    // Including an option that is already set succeeds as well and does not toggle it.
    EXPECT_TRUE(krelIncludeOpt(optNoClear));
    EXPECT_TRUE(krel::HasOption(optNoClear));
    EXPECT_TRUE(krelExcludeOpt(optNoClear));
    EXPECT_FALSE(krel::HasOption(optNoClear));

    // Kept to show that a refused call changes no bit at all, not even a valid one contained in
    // the bad value.
    const uint16_t before = krel::Options();
    for (uint16_t bad : {uint16_t(optDevIL), uint16_t(3), uint16_t(0), uint16_t(0x200),
                         uint16_t(optInputsTimer), uint16_t(optNoLog)}) {
        EXPECT_FALSE(krelIncludeOpt(bad)) << bad;
        EXPECT_FALSE(krelExcludeOpt(bad)) << bad;
    }
    EXPECT_EQ(krel::Options(), before);

    // The bit follows the call also without swap control.
    krel::Frame().swapControl = false;
    EXPECT_TRUE(krelIncludeOpt(optVSync));
    EXPECT_TRUE(krel::HasOption(optVSync));
    EXPECT_TRUE(krelExcludeOpt(optVSync));
    EXPECT_FALSE(krel::HasOption(optVSync));

    // optFullScreen comes last, so that the size check below sees the window just after it has
    // left full screen.
    for (uint16_t opt : {uint16_t(optTopMost), uint16_t(optHideCursor), uint16_t(optFullScreen)}) {
        EXPECT_TRUE(krelIncludeOpt(opt));
        EXPECT_TRUE(krel::HasOption(opt));
        EXPECT_TRUE(krelExcludeOpt(opt));
        EXPECT_FALSE(krel::HasOption(opt));
    }
    // Leaving full screen gives the overlapped window its size back.
    int w = 0, h = 0;
    krel::plat::GetClientSize(w, h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
}

TEST_F(FrameTest, AlphaTestModes) {
    StartEngine();
    // Both lambdas ask GL itself rather than the engine, so they need the context that StartEngine
    // made current.
    auto func = [] {
        GLint f = 0;
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &f);
        return f;
    };
    auto ref = [] {
        GLfloat r = 0;
        glGetFloatv(GL_ALPHA_TEST_REF, &r);
        return r;
    };
    // Start-up state.
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(func(), GL_GREATER);
    EXPECT_NEAR(ref(), 0.01f, 1e-4);

    krelSetAlphaTest(atMask);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(func(), GL_EQUAL);
    EXPECT_EQ(ref(), 1.0f);
    krelSetAlphaTest(atPrecision);
    EXPECT_EQ(func(), GL_NOTEQUAL);
    EXPECT_EQ(ref(), 0.0f);
    krelSetAlphaTest(atAll);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    // The order of the calls matters: atAll switched the test off without touching its function,
    // so the GL_NOTEQUAL found here is still the one atPrecision set.
    krelSetAlphaTest(atMask + 1); // unknown: enabled again with the previous function
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(func(), GL_NOTEQUAL);
}

TEST_F(FrameTest, RegisterProcReplacesOnlyValidSlots) {
    StartEngine();
    void* p = reinterpret_cast<void*>(CountRender);
    // Valid slots are 0 to 3, so 4 and -1 lie just outside either end. StartEngine got no
    // callbacks, hence all four must still be null afterwards.
    krelRegisterProc(4, p);
    krelRegisterProc(-1, p);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(krel::Callback(i), nullptr);
    krelRegisterProc(1, p);
    FrameAt(200000);
    EXPECT_EQ(g_renderCalls, 1);
    // A null pointer empties the slot; the next frame is drawn without calling anything.
    krelRegisterProc(1, nullptr);
    FrameAt(200100);
    EXPECT_EQ(g_renderCalls, 1);
}

TEST(Random, IsMt19937ScaledBy2PowMinus32) {
    // A 32-bit output divided by 2^32 is exact in a double, so the expected quotients hold without
    // tolerance: the first is about 0.8147. The largest output, 2^32 - 1, still gives less than 1,
    // which is the range the loop checks.
    krel::SeedRandom(5489);
    // The first outputs of MT19937 with its reference seed.
    EXPECT_DOUBLE_EQ(krel::Random(), 3499211612.0 / 4294967296.0);
    EXPECT_DOUBLE_EQ(krel::Random(), 581869302.0 / 4294967296.0);
    for (int i = 0; i < 1000; ++i) {
        double r = krel::Random();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

TEST(Extensions, ListTestMatchesWholeNamesOnly) {
    // A plain substring search would fail here: a hit counts only when a space or an end of the
    // list stands on both sides. The row with the X-prefixed name first also needs the search to
    // go on after a rejected hit.
    struct Case {
        const char* list;
        const char* name;
        bool listed;
    } cases[] = {
        {"WGL_EXT_swap_control", "WGL_EXT_swap_control", true},
        {"A WGL_EXT_swap_control B", "WGL_EXT_swap_control", true},
        {"A WGL_EXT_swap_control", "WGL_EXT_swap_control", true}, // last, no trailing space
        {"WGL_EXT_swap_control_tear", "WGL_EXT_swap_control", false},
        {"XWGL_EXT_swap_control", "WGL_EXT_swap_control", false},
        {"XWGL_EXT_swap_control WGL_EXT_swap_control", "WGL_EXT_swap_control", true},
        {"A B", "", false},
        {"A B", "A B", false}, // names with a space are refused
        {"", "A", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(krel::extensions::ListsExtension(c.list, c.name), c.listed)
            << '"' << c.list << "\" / " << c.name;
}

TEST_F(FrameTest, SwapControlThroughWhicheverGlxExtensionTheDriverOffers) {
    StartEngine();
    // The rows run in order on one engine. The last follows a row that set swapControl, so it also
    // shows that LoadExtensions clears the flag when no listed name matches.
    struct Case {
        const char* list;
        bool swapControl;
    } cases[] = {
        {"GLX_ARB_create_context GLX_SGI_swap_control", true}, // all that some drivers offer
        {"GLX_MESA_swap_control", true},
        {"GLX_EXT_swap_control", true},
        {"GLX_ARB_create_context GLX_SGI_swap_control_x", false},
    };
    for (const Case& c : cases) {
        // The list has to be replaced before LoadExtensions, which derives swapControl from it.
        krel::plat::test::SetWindowSystemExtensions(c.list);
        krel::window::LoadExtensions();
        EXPECT_EQ(krel::Frame().swapControl, c.swapControl) << c.list;
    }
    // The replaced list is not left in place for the tests that follow.
    krel::plat::test::SetWindowSystemExtensions(nullptr);
}
