// The legacy frame: start-up and its GL state, the loop that krelExit ends without teardown, the
// two teardown paths, timers on real milliseconds, out ports and the world-coordinate rule, GL
// state changed by the window callback.
#include "legacy_harness.h"

#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/platform/platform.h"
#include "engine/platform/testhooks.h"
#include "legacy/effects.h"
#include "legacy/sprites.h"
#include "legacy/textures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace krel::testing;
namespace legacy = krel::legacy;

namespace {

const char* const kTexture = "legacy_frame_white.tga";

class LegacyFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteFile(kTexture, TgaBytes(4, 4, [](int, int) { return 0xFFFFFFFFu; })));
    }
    void TearDown() override {
        krelDestroy();
        krelClearEffects();
        UseRealClock();
        std::remove(kTexture);
    }
};

// What a teardown leaves of a scene of one sprite, one texture and one effect.
struct Scene {
    PEasySprite sprite = nullptr;
    PEffect effect = nullptr;
};
Scene MakeScene() {
    Scene s;
    s.sprite = krelAddEasySprite(0, 0);
    s.sprite->Texture = krelAddTexture(kTexture, 0, 0, tmReplace);
    s.effect = krelAddLuminescenceEffect(8, 0.5f, krelColor(1, 1, 1, 1), krelColor(1, 1, 1, 0));
    return s;
}

int g_frames = 0;
int g_exitAtFrame = 3;
void ExitAtFrame(uint8_t) {
    if (++g_frames == g_exitAtFrame) krelExit();
}
void CloseAtFrame(uint8_t) {
    if (++g_frames == g_exitAtFrame) krel::plat::test::InjectMessage(WM_CLOSE, 0, 0);
}

std::vector<uint32_t> g_elapsed;
void RecordElapsed(uint32_t elapsed) {
    g_elapsed.push_back(elapsed);
}

template <typename F>
bool WaitFor(F condition, int limitMs = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

TEST_F(LegacyFrame, StartsWithTheLegacyGLState) {
    StartLegacy();
    EXPECT_TRUE(GLEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(GLInteger(GL_ALPHA_TEST_FUNC), GL_ALWAYS); // no alpha function is set
    EXPECT_EQ(GLInteger(GL_SHADE_MODEL), GL_FLAT);
    EXPECT_FALSE(GLEnabled(GL_BLEND));
    EXPECT_EQ(GLInteger(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(GLInteger(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m); // the world window 0..4 by 3..0
    EXPECT_FLOAT_EQ(m[0], 0.5f);
    EXPECT_FLOAT_EQ(m[5], -2.0f / 3.0f);
    EXPECT_FLOAT_EQ(m[12], -1.0f);
    EXPECT_FLOAT_EQ(m[13], 1.0f);
    EXPECT_EQ(krelGetMainOutPort()->FrameTime, 0u); // start-up does not stamp the main out port
}

TEST_F(LegacyFrame, ExitEndsTheLoopWithoutTeardownAndDestroyThenClears) {
    g_frames = 0;
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(ExitAtFrame), nullptr};
    krelInit(0, &procs, 0, 0, 120, 90, "exit", 0);
    const Scene scene = MakeScene();
    krelStart();
    EXPECT_EQ(g_frames, 3);
    // The loop ended; the engine is still up with its window, context and lists.
    EXPECT_TRUE(krel::plat::HasGLContext());
    EXPECT_NE(krel::plat::WindowHandle(), 0u);
    EXPECT_TRUE(legacy::sprites::IsListedSprite(scene.sprite));
    EXPECT_EQ(legacy::textures::TextureCount(), 1u);
    // krelStart runs again until the next krelExit.
    g_exitAtFrame = 5;
    krelStart();
    EXPECT_EQ(g_frames, 5);

    krelDestroy();
    EXPECT_FALSE(krel::plat::HasGLContext());
    EXPECT_FALSE(legacy::sprites::IsListedSprite(scene.sprite));
    EXPECT_EQ(legacy::textures::TextureCount(), 0u);
    EXPECT_TRUE(legacy::effects::IsListedEffect(scene.effect)); // effects stay
    g_exitAtFrame = 3;
}

TEST_F(LegacyFrame, ClosingTheWindowTearsDownWithTheEffects) {
    g_frames = 0;
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(CloseAtFrame), nullptr};
    krelInit(0, &procs, 0, 0, 120, 90, "close", 0);
    const Scene scene = MakeScene();
    krelStart();
    EXPECT_EQ(g_frames, 3);
    EXPECT_FALSE(krel::plat::HasGLContext());
    EXPECT_FALSE(legacy::sprites::IsListedSprite(scene.sprite));
    EXPECT_EQ(legacy::textures::TextureCount(), 0u);
    EXPECT_FALSE(legacy::effects::IsListedEffect(scene.effect));
}

TEST_F(LegacyFrame, DestroyInsideTheLoopEndsIt) {
    // The loop would otherwise turn forever with nothing to draw.
    static int frames = 0;
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(+[](uint8_t) {
                            if (++frames == 2) krelDestroy();
                        }),
                        nullptr};
    krelInit(0, &procs, 0, 0, 120, 90, "destroy", 0);
    krelStart();
    EXPECT_EQ(frames, 2);
    EXPECT_FALSE(krel::plat::HasGLContext());
}

TEST_F(LegacyFrame, StartWhileUpTakesTheRunningEngineDownFirst) {
    StartLegacy();
    const Scene scene = MakeScene();
    StartLegacy();
    EXPECT_FALSE(legacy::sprites::IsListedSprite(scene.sprite));
    EXPECT_EQ(legacy::textures::TextureCount(), 0u);
    EXPECT_TRUE(krel::plat::HasGLContext());
    const Image frame = RenderAndCapture();
    EXPECT_TRUE(PixelIs(frame, 10, 10, 0x000000, 0, "legacy_restart"));
}

TEST_F(LegacyFrame, InputTimerStartsOnlyWithItsOneBit) {
    g_elapsed.clear();
    TCallProcs procs = {nullptr, nullptr, reinterpret_cast<void*>(RecordElapsed)};
    // 0x40 means nothing in the legacy build: no input timer.
    StartLegacy(0x40, &procs);
    UseRealClock();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    krelRender();
    EXPECT_FALSE(krel::Frame().timerPending.load());
    EXPECT_TRUE(g_elapsed.empty());
    // 0x84: cursor hidden, input timer with device polling; the inputs procedure runs at the end
    // of a frame, on real milliseconds.
    StartLegacy(0x84, &procs);
    UseRealClock();
    ASSERT_TRUE(WaitFor([] { return krel::Frame().timerPending.load(); }));
    krelRender();
    ASSERT_EQ(g_elapsed.size(), 1u);
}

TEST_F(LegacyFrame, SynchronousTimerGetsRealMillisecondsAlsoAcrossInactiveTime) {
    StartLegacy();
    g_elapsed.clear();
    const int slot = krelAddTimer(1, RecordElapsed, 5);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(WaitFor([] { return krel::Frame().timerPending.load(); }));
    krelRender();
    ASSERT_EQ(g_elapsed.size(), 1u);
    EXPECT_EQ(g_elapsed[0], Ticks()); // a never-used slot counts from tick 0
    // The application is inactive (no frames) for 4 s: the next call reports all of it.
    Deliver(WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(krel::Frame().appActive);
    AdvanceTicks(4000);
    ASSERT_TRUE(WaitFor([] { return krel::Frame().timerPending.load(); }));
    Deliver(WM_ACTIVATEAPP, 1, 0);
    krelRender();
    ASSERT_EQ(g_elapsed.size(), 2u);
    EXPECT_EQ(g_elapsed[1], 4000u);
    krelDeleteTimer(slot);
}

TEST_F(LegacyFrame, WorldCoordinatesComeFromTheMainOutPortWhateverIsCurrent) {
    StartLegacy(0, nullptr, 500, 350);
    float wx = 0, wy = 0;
    krelGetWorldCoord(250, 175, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, 2.0f);
    EXPECT_FLOAT_EQ(wy, 1.5f);
    POutPort second = krelAddOutPort(0, 0, 100, 100, 0);
    ASSERT_NE(second, nullptr);
    second->Right = 40;
    krel::Frame().currentOutPort = 1;
    krelGetWorldCoord(250, 175, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, 2.0f);
    EXPECT_FLOAT_EQ(wy, 1.5f);
    // Only Right and Bottom count: the rule assumes a world window starting at 0.
    krelGetMainOutPort()->Left = 1;
    krelGetMainOutPort()->Right = 8;
    krelGetWorldCoord(250, 175, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, 4.0f);
    krel::Frame().currentOutPort = 0;
}

TEST_F(LegacyFrame, EveryOutPortDrawsTheSameZLevels) {
    StartLegacy(0, nullptr, 160, 120);
    PEasySprite s = krelAddEasySprite(0, 0);
    s->Width = 2; // the top-left quarter of the world
    s->Height = 1.5f;
    PEasySprite high = krelAddEasySprite(2, 1.5f);
    high->Width = 2;
    high->Height = 1.5f;
    high->ZLevel = 2;
    ASSERT_NE(krelAddOutPort(80, 0, 80, 120, 0), nullptr); // the right half
    const Image main = RenderAndCapture();
    EXPECT_TRUE(PixelIs(main, 20, 20, 0xFFFFFF, 0, "legacy_ports_main"));
    EXPECT_TRUE(PixelIs(main, 140, 100, 0xFFFFFF, 0, "legacy_ports_main"));
    krel::Frame().currentOutPort = 1;
    const Image right = RenderAndCapture();
    krel::Frame().currentOutPort = 0;
    // The second out port maps the same world onto the right half: both sprites appear there.
    EXPECT_TRUE(PixelIs(right, 90, 20, 0xFFFFFF, 0, "legacy_ports_right"));
    EXPECT_TRUE(PixelIs(right, 150, 100, 0xFFFFFF, 0, "legacy_ports_right"));
    EXPECT_TRUE(PixelIs(right, 130, 20, 0x000000, 0, "legacy_ports_right"));
}

TEST_F(LegacyFrame, SizeMessagesRescaleAndDeactivate) {
    StartLegacy(0, nullptr, 160, 120);
    Deliver(WM_SIZE, SIZE_RESTORED, 80 | (60 << 16));
    EXPECT_EQ(krelGetMainOutPort()->Width, 80);
    EXPECT_EQ(krelGetMainOutPort()->Height, 60);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 80);
    EXPECT_EQ(viewport[3], 60);
    Deliver(WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_FALSE(krel::Frame().appActive);
    EXPECT_EQ(krelGetMainOutPort()->Width, 80); // nothing more than the deactivation
    Deliver(WM_SIZE, SIZE_RESTORED, 160 | (120 << 16));
    EXPECT_TRUE(krel::Frame().appActive);
    EXPECT_EQ(krelGetMainOutPort()->Width, 160);
}

TEST_F(LegacyFrame, EmbeddedStartDrawsAtOnceInTheHostsWindow) {
    const uint32_t parent = CreateHostWindow(300, 200);
    ASSERT_NE(parent, 0u);
    UseTestClock();
    const uint32_t handle = krelInit2(0, nullptr, 20, 30, 100, 80, parent, 0);
    ASSERT_NE(handle, 0u);
    WindowGeometry geometry;
    ASSERT_TRUE(QueryWindow(handle, geometry));
    EXPECT_EQ(geometry.parent, parent);
    PEasySprite s = krelAddEasySprite(0, 0);
    s->Width = 4;
    s->Height = 3;
    // No krelStart in embedded use: the host's frames draw, and dispatch the engine window's
    // messages that the host's own loop cannot see.
    EXPECT_TRUE(PixelIs(RenderAndCapture(), 50, 40, 0xFFFFFF, 0, "legacy_embedded"));
    krel::plat::test::InjectMessage(WM_MOUSEMOVE, 0, 30 | (40 << 16));
    krelRender();
    EXPECT_EQ(krelGetInputs()->MouseX, 30);
    krelDestroy();
    DestroyHostWindow(parent);
}

namespace {

// What an application's own drawing in its window callback typically leaves: another texture
// bound, texturing off, blending on, another colour and texture environment.
GLuint g_callbackTexture = 0;
int32_t ChangeGLState(uint32_t, int32_t, int32_t) {
    glBindTexture(GL_TEXTURE_2D, g_callbackTexture);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor4f(0, 0, 1, 0.5f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    return 0;
}

} // namespace

TEST_F(LegacyFrame, WindowCallbackChangingGLStateDoesNotChangeWhatTheEngineDrawsNext) {
    const char* const red = "legacy_frame_red.tga";
    ASSERT_TRUE(WriteFile(red, TgaBytes(4, 4, [](int, int) { return 0xFF0000FFu; })));
    TCallProcs procs = {reinterpret_cast<void*>(ChangeGLState), nullptr, nullptr};
    StartLegacy(0, &procs);
    glGenTextures(1, &g_callbackTexture);
    // Two textured sprites side by side; the frame leaves the second one's texture bound.
    PEasySprite left = krelAddEasySprite(0, 0);
    left->Width = 2;
    left->Height = 3;
    left->Texture = krelAddTexture(red, 0, 0, tmModulate);
    PEasySprite right = krelAddEasySprite(2, 0);
    right->Width = 2;
    right->Height = 3;
    right->Texture = krelAddTexture(kTexture, 0, 0, tmModulate);
    std::remove(red);
    ASSERT_TRUE(left->Texture && right->Texture);
    const Image expected = RenderAndCapture();
    ASSERT_TRUE(PixelIs(expected, 40, 60, 0xFF0000, 0, "legacy_callback_state_left"));
    ASSERT_TRUE(PixelIs(expected, 120, 60, 0xFFFFFF, 0, "legacy_callback_state_right"));

    // Between frames: the engine's next state call is made whatever the callback left.
    krel::gl::BindTexture(right->Texture->GLTexture);
    Deliver(WM_MOUSEMOVE, 0, 0);
    krel::gl::BindTexture(right->Texture->GLTexture);
    EXPECT_EQ(GLInteger(GL_TEXTURE_BINDING_2D), int(right->Texture->GLTexture));

    // Inside the frame of an embedded host, which dispatches the waiting messages itself.
    krel::plat::test::InjectMessage(WM_MOUSEMOVE, 0, 0);
    const Image frame = RenderAndCapture();
    int differing = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            differing += frame.At(x, y) != expected.At(x, y);
    EXPECT_EQ(differing, 0);
    if (differing) SavePng("legacy_callback_state.png", frame);
    glDeleteTextures(1, &g_callbackTexture);
}
