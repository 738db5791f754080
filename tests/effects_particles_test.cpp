// Particles and explosions: the callbacks' arguments, emission into the pool as a ring, the
// built-in motion, an update callback in its place, the explosion's spread, and textured and
// hexagon drawing (size, scale, frames, colour).
#include "effects_scene.h"

#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace krel::testing;
using namespace effects_scene;

namespace {

using Particles = EffectScene;

// What the emit callback saw last, and how many particles it emits per call.
struct Seen {
    TParticle* particles = nullptr;
    uint32_t count = 0;
    uint32_t time = 0;
    uint32_t* next = nullptr;
    int calls = 0;
} g_seen;

// Emits one particle at (1, 1) into the slot NextIndex, the way an application's emitter does.
void EmitOne(TParticle* particles, uint32_t count, uint32_t time, uint32_t* next) {
    g_seen = Seen{particles, count, time, next, g_seen.calls + 1};
    TParticle& p = particles[*next];
    p = TParticle{};
    p.Pos = krelPoint(1, 1);
    p.Life = 1000;
    p.BirthTime = time;
    p.Alive = 1;
    *next = (*next + 1) % count;
}
void DoNothing(TParticle*, uint32_t, uint32_t, uint32_t*) {}

// Makes slot `index` of an effect's pool a living particle at `at`, born now.
TParticle& Living(PEffect e, uint32_t index, TKrelPoint at, uint32_t life) {
    TParticle& p = e->Particles[index];
    p.Alive = 1;
    p.Life = life;
    p.BirthTime = krel::EngineTime();
    p.Pos = at;
    return p;
}

TEST_F(Particles, TheEmitterGetsThePoolAndFillsItAsARing) {
    PUserObject o = Owner(0, 0, 1, 1);
    PEffect e = krelAddParticles(EmitOne, nullptr, 0.1f, 50, 3, 0, nullptr);
    ASSERT_NE(e, nullptr);
    o->Effects[0] = e;
    g_seen = Seen{};
    Step(100); // Emitting is clear: no call
    EXPECT_EQ(g_seen.calls, 0);
    e->Emitting = 1;
    for (int i = 0; i < 4; ++i)
        Step(50);
    EXPECT_EQ(g_seen.calls, 4);
    EXPECT_EQ(g_seen.particles, e->Particles);
    EXPECT_EQ(g_seen.count, 3u);
    EXPECT_EQ(g_seen.time, krel::EngineTime());
    EXPECT_EQ(g_seen.next, &e->NextIndex);
    // The fourth emission took the oldest slot again.
    EXPECT_EQ(e->NextIndex, 1u);
    EXPECT_EQ(e->Particles[0].BirthTime, krel::EngineTime());
    EXPECT_EQ(e->Particles[1].BirthTime, krel::EngineTime() - 100);

    // Without an emitter only the tick advances.
    e->OnEmit = nullptr;
    Step(50);
    EXPECT_EQ(e->LastTime, krel::EngineTime());
}

TEST_F(Particles, BuiltInMotionAndDeathOrAnUpdateCallbackInstead) {
    PUserObject o = Owner(0, 0, 1, 1);
    PEffect e = krelAddParticles(nullptr, nullptr, 0.1f, 1000, 2, 0, nullptr);
    o->Effects[0] = e;
    TParticle& p = Living(e, 0, krelPoint(1, 1), 20);
    p.Velocity = krelPoint(0.01f, 0);
    p.Accel = krelPoint(0.001f, 0);
    p.AngleSpeed = 1;
    p.ScaleSpeed = 1;
    TParticle& turning = e->Particles[1];
    turning = p;
    turning.Angle = 1;

    Step(10);
    // Position by the velocity before this step's acceleration.
    EXPECT_FLOAT_EQ(p.Pos.x, 1 + 0.01f * 10);
    EXPECT_FLOAT_EQ(p.Velocity.x, 0.01f + 0.001f * 10);
    // Angle and scale at exactly 0 never start; a particle already turning goes on.
    EXPECT_EQ(p.Angle, 0);
    EXPECT_EQ(p.Scale, 0);
    EXPECT_FLOAT_EQ(turning.Angle, 11);
    EXPECT_FLOAT_EQ(turning.Scale, 10);
    Step(10); // age 20 = Life: still alive
    EXPECT_TRUE(p.Alive);
    Step(1);
    EXPECT_FALSE(p.Alive);

    // With an update callback the engine neither moves nor kills.
    p.Alive = 1;
    const TKrelPoint at = p.Pos;
    e->OnUpdate = DoNothing;
    Step(1000);
    EXPECT_TRUE(p.Alive);
    EXPECT_EQ(p.Pos.x, at.x);
}

TEST_F(Particles, AnExplosionSpreadsFromItsCentreWithinItsPool) {
    PEffect e = krelAddParticles(nullptr, nullptr, 0.05f, 1000, 40, 0, nullptr);
    e->CenterColor = krelColor(0.1f, 0.2f, 0.3f, 0.4f);
    e->Particles[3].Accel = krelPoint(5, 6);
    e->NextIndex = 7;
    // More particles than the pool: only the pool is touched.
    krelMakeExplode(e, 500, 0, 1000, 0.002f, 0, 0, krelPoint(2, 1.5f));
    std::set<int> directions;
    for (uint32_t i = 0; i < 40; ++i) {
        const TParticle& p = e->Particles[i];
        ASSERT_TRUE(p.Alive);
        EXPECT_EQ(p.Life, 500u); // no life spread
        EXPECT_EQ(p.BirthTime, krel::EngineTime());
        EXPECT_EQ(p.Pos.x, 2);
        EXPECT_NEAR(std::hypot(p.Velocity.x, p.Velocity.y), 0.002, 1e-6); // no speed spread
        EXPECT_EQ(p.Scale, 0);
        EXPECT_FLOAT_EQ(p.StartColor.g, 0.2f);
        directions.insert(int(std::atan2(p.Velocity.y, p.Velocity.x) * 4 / 3.1416) + 4);
    }
    EXPECT_GE(directions.size(), 6u); // spread round the circle, eighths of it
    EXPECT_EQ(e->Particles[3].Accel.x, 5);
    EXPECT_EQ(e->NextIndex, 7u);

    // Spreads: lives and speeds within their ranges, growth when asked for.
    krelMakeExplode(e, 500, 100, 10, 0.002f, 0.0005f, 0.01f, krelPoint(1, 1));
    std::set<uint32_t> lives;
    for (uint32_t i = 0; i < 10; ++i) {
        const TParticle& p = e->Particles[i];
        EXPECT_GE(p.Life, 400u);
        EXPECT_LE(p.Life, 600u);
        lives.insert(p.Life);
        EXPECT_LE(std::hypot(p.Velocity.x, p.Velocity.y), 0.002 + 0.0005 * 1.5);
        EXPECT_EQ(p.Scale, 1);
        EXPECT_FLOAT_EQ(p.ScaleSpeed, 0.01f);
    }
    EXPECT_GT(lives.size(), 1u);

    // Another kind, or nil, is left alone.
    PEffect fire = krelAddFireEffect(0.1f, 0.1f, krelPoint(0, 0), krelPoint(0, 0), 8, 10, 100);
    krelMakeExplode(fire, 500, 0, 5, 1, 0, 0, krelPoint(1, 1));
    EXPECT_FALSE(fire->Particles[0].Alive);
    krelMakeExplode(nullptr, 500, 0, 5, 1, 0, 0, krelPoint(1, 1));
}

// A texture of `columns` solid colours side by side.
PTexture Columns(const std::vector<uint32_t>& colours) {
    return CellTexture(int(colours.size()), 1, colours);
}

TEST_F(Particles, TexturedParticlesScaleAndShowTheirFrame) {
    PUserObject o = Owner(0, 0, 1, 1);
    const std::vector<uint32_t> colours = {0x100000, 0x200000, 0x300000, 0x400000,
                                           0x500000, 0x600000, 0x00FF00, 0x700000};
    PEffect e = krelAddParticles(nullptr, DoNothing, 0.25f, 1000, 1, 0, Columns({0xFFFFFF}));
    o->Effects[0] = e;
    TParticle& p = Living(e, 0, krelPoint(2, 1.5f), 100000);
    // Half-size 0.25 unscaled; twice that with Scale 2.
    Image frame = StepAndCapture(16);
    EXPECT_EQ(ColourAt(frame, 2.2f, 1.5f), 0xFFFFFFu);
    EXPECT_EQ(ColourAt(frame, 2.4f, 1.5f), 0x000000u);
    p.Scale = 2;
    frame = StepAndCapture(16);
    EXPECT_EQ(ColourAt(frame, 2.4f, 1.5f), 0xFFFFFFu);
    EXPECT_EQ(ColourAt(frame, 2.6f, 1.5f), 0x000000u);
    // Rotated by 45 degrees the corner reaches further along the diagonal's axis.
    p.Scale = 0;
    p.Angle = 45;
    frame = StepAndCapture(16);
    EXPECT_EQ(ColourAt(frame, 2.33f, 1.5f), 0xFFFFFFu);
    EXPECT_EQ(ColourAt(frame, 2.22f, 1.72f), 0x000000u);

    // Eight frames across the texture: frame 6 is the seventh eighth.
    p.Angle = 0;
    e->Texture = Columns(colours);
    e->Frames = 8;
    p.Frame = 6;
    EXPECT_EQ(ColourAt(StepAndCapture(16), 2, 1.5f), 0x00FF00u);
}

TEST_F(Particles, ColourCurrentBeforeUnlessFadingAndHexagonsWithoutATexture) {
    PUserObject o = Owner(0, 0, 1, 1);
    PEffect e = krelAddParticles(nullptr, DoNothing, 0.25f, 1000, 2, 0, Columns({0xFFFFFF}));
    o->Effects[0] = e;
    TParticle& p = Living(e, 0, krelPoint(1, 1.5f), 1000);
    // The colour current before the particle is drawn modulates it.
    glColor4f(0, 1, 0, 1);
    krel::gl::Forget();
    EXPECT_EQ(ColourAt(StepAndCapture(0), 1, 1.5f), 0x00FF00u);
    // Fading: half its life gone, half its opacity.
    e->FadeOut = 1;
    EXPECT_NEAR(Red(ColourAt(StepAndCapture(500), 1, 1.5f)), 128, 4);

    // Without a texture: a hexagon from CenterColor at its centre to EdgeColor at its rim.
    e->Texture = nullptr;
    e->FadeOut = 0;
    e->CenterColor = e->EdgeColor = krelColor(0, 0, 1, 1);
    e->Particles[1] = p;
    e->Particles[1].Pos = krelPoint(3, 1.5f);
    e->Particles[1].Scale = 2; // scales the hexagon
    const Image frame = StepAndCapture(0);
    EXPECT_EQ(ColourAt(frame, 1.2f, 1.5f), 0x0000FFu);
    EXPECT_EQ(ColourAt(frame, 1.22f, 1.7f), 0x000000u); // in the square, outside the hexagon
    EXPECT_EQ(ColourAt(frame, 3.45f, 1.5f), 0x0000FFu);
}

} // namespace
