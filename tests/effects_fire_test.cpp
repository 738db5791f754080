// Halo, fire and fire-ex: the halo's outline and stretch, emission ticks that carry no time
// over, the pool as a ring, jitter, pause, two out ports, trails, and the fire-ex frames.
#include "effects_scene.h"

#include "engine/effects/effects.h"
#include "engine/frame/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace krel::testing;
using namespace effects_scene;

namespace {

constexpr uint32_t kRed = 0xFF0000, kBlack = 0x000000;
const TKRELColor kOpaqueRed = {1, 0, 0, 1};
const TKrelPoint kStill = {0, 0};

using Halo = EffectScene;
using Fire = EffectScene;

TEST_F(Halo, FourSegmentsMakeADiamondWithItsFirstCornerAtAngleZero) {
    PUserObject o = Owner(1.5f, 1, 1, 1); // centre (2, 1.5)
    PEffect e = krelAddHaloEffect(4, 1, kOpaqueRed, kOpaqueRed, kStill);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->LastTime, 0u);
    EXPECT_FLOAT_EQ(e->Shape[0].x, 1);
    EXPECT_NEAR(e->Shape[4].x, e->Shape[0].x, 1e-6);
    o->Effects[0] = e;
    Image frame = StepAndCapture(16);
    EXPECT_EQ(ColourAt(frame, 2.9f, 1.5f), kRed);   // towards the corner at angle 0
    EXPECT_EQ(ColourAt(frame, 2, 2.4f), kRed);      // towards the corner at 90 degrees
    EXPECT_EQ(ColourAt(frame, 2.6f, 2.1f), kBlack); // inside the circle, outside the diamond

    // The halo follows its owner; a stretch acts about the halo's centre.
    o->X = 0.5f;
    e->Size = 1.5f;
    frame = StepAndCapture(16);
    EXPECT_EQ(ColourAt(frame, 1, 1.5f), kRed);
    EXPECT_EQ(ColourAt(frame, 2.4f, 1.5f), kRed);   // 1.4 to the right: stretched
    EXPECT_EQ(ColourAt(frame, 1, 2.6f), kBlack);    // not stretched vertically
    EXPECT_EQ(ColourAt(frame, 2.9f, 1.5f), kBlack); // beyond 1.5 times the radius
}

TEST_F(Halo, ColoursBlendFromTheCentreToTheRim) {
    PUserObject o = Owner(1.5f, 1, 1, 1);
    o->Effects[0] = krelAddHaloEffect(32, 1, krelColor(1, 1, 1, 1), krelColor(1, 1, 1, 0), kStill);
    const Image frame = StepAndCapture(16);
    const int centre = Red(ColourAt(frame, 2, 1.5f));
    const int half = Red(ColourAt(frame, 2.5f, 1.5f));
    EXPECT_GT(centre, 240);
    EXPECT_NEAR(half, 128, 12);
    EXPECT_LT(Red(ColourAt(frame, 2.95f, 1.5f)), 20);
}

TEST_F(Fire, PoolOfLifeDivIntervalPlusFiveAndTicksThatCarryNoTimeOver) {
    PUserObject o = Owner(1.5f, 1, 1, 1);
    PEffect e = krelAddFireEffect(0.1f, 0.05f, kStill, kStill, 8, 40, 1000);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->LastTime, krel::EngineTime());
    o->Effects[0] = e;
    // Nothing is emitted until the application switches emission on.
    for (int i = 0; i < 5; ++i)
        Step(16);
    EXPECT_EQ(e->NextIndex, 0u);
    e->Emitting = 1;
    // Frames every 16 ms with an interval of 40: one emission every third frame (48 ms).
    std::vector<int> emittingFrames;
    for (int frame = 1; frame <= 12; ++frame) {
        const uint32_t before = e->NextIndex;
        Step(16);
        if (e->NextIndex != before) emittingFrames.push_back(frame);
    }
    EXPECT_EQ(emittingFrames, (std::vector<int>{1, 4, 7, 10}));

    // The pool of 1000 div 40 + 5 = 30 is a ring: after 30 emissions the next one reuses slot 0.
    e->Interval = 16;
    while (e->NextIndex != 0)
        Step(16);
    Step(16);
    EXPECT_EQ(e->Particles[0].BirthTime, krel::EngineTime());
    EXPECT_EQ(e->NextIndex, 1u);
    PEffect small = krelAddFireEffect(0.1f, 0.05f, kStill, kStill, 8, 100, 1000);
    EXPECT_EQ(krel::effects::ArraysOf(*small).particleCount, 15u);
    o->Effects[1] = small;
    small->Emitting = 1;
    for (int i = 0; i < 15; ++i)
        Step(100);
    EXPECT_EQ(small->NextIndex, 0u); // 15 particles, wrapped once
    EXPECT_TRUE(small->Particles[14].Alive);
}

TEST_F(Fire, JitterOnlyAlongTheAxesThatAskForIt) {
    PUserObject o = Owner(1.5f, 1, 1, 1);
    PEffect e = krelAddFireEffect(0.3f, 0.05f, krelPoint(0.25f, 0), kStill, 8, 16, 10000);
    o->Effects[0] = e;
    e->Emitting = 1;
    e->RandomX = 0;
    for (int i = 0; i < 40; ++i)
        Step(16);
    float low = 10, high = -10;
    for (uint32_t i = 0; i < 40; ++i) {
        const TParticle& p = e->Particles[i];
        ASSERT_TRUE(p.Alive);
        EXPECT_FLOAT_EQ(p.Pos.x, 2.25f); // on the vertical through the origin
        low = std::min(low, p.Pos.y);
        high = std::max(high, p.Pos.y);
    }
    EXPECT_GE(low, 1.5f - 0.3f);
    EXPECT_LE(high, 1.5f + 0.3f);
    EXPECT_GT(high - low, 0.3f); // spread over the range, not one point
}

TEST_F(Fire, ParticlesKeepTheirPlacesWhenTheOwnerMovesAndStandStillWhilePaused) {
    PUserObject o = Owner(0.5f, 1, 1, 1);
    PEffect e = krelAddFireEffect(0.1f, 0.2f, kStill, krelPoint(0.001f, 0), 16, 1000, 5000);
    o->Effects[0] = e;
    e->Emitting = 1;
    e->RandomX = e->RandomY = 0;
    e->FadeOut = 0;
    e->CenterColor = e->EdgeColor = kOpaqueRed;
    Step(1000); // emitted at the origin (1, 1.5), then moved by this frame's step
    const TParticle& p = e->Particles[0];
    const float x0 = p.Pos.x;
    EXPECT_FLOAT_EQ(x0, 1 + 0.001f * 1000);
    // The owner moves away; the particle stays and drifts on at its own speed.
    o->X = 2.5f;
    Image frame = StepAndCapture(100);
    EXPECT_FLOAT_EQ(p.Pos.x, x0 + 0.1f);
    EXPECT_EQ(ColourAt(frame, x0, 1.5f), kRed); // drawn where it was before this frame's move

    // Paused: no emission, no motion, ages stand.
    krelPause();
    const uint32_t birth = p.BirthTime, next = e->NextIndex;
    for (int i = 0; i < 5; ++i)
        Step(1000);
    EXPECT_FLOAT_EQ(p.Pos.x, x0 + 0.1f);
    EXPECT_EQ(e->NextIndex, next);
    EXPECT_EQ(krel::EngineTime() - birth, 100u);
    // Resumed, the age goes on from where it stood.
    krelPause();
    Step(16);
    EXPECT_EQ(krel::EngineTime() - birth, 116u);
    EXPECT_FLOAT_EQ(p.Pos.x, x0 + 0.116f);
}

TEST_F(Fire, TwoOutPortsEmitOncePerIntervalAndMoveOncePerFrame) {
    PUserObject o = Owner(1.5f, 1, 1, 1);
    PEffect e = krelAddFireEffect(0.1f, 0.05f, kStill, krelPoint(0.001f, 0), 8, 16, 1000);
    o->Effects[0] = e;
    e->Emitting = 1;
    e->RandomX = e->RandomY = 0;
    ASSERT_NE(krelAddOutPort(80, 0, 80, 120, 0), nullptr);
    for (int pass = 0; pass < 3; ++pass) {
        AdvanceTicks(16);
        for (uint8_t port = 0; port < 2; ++port) {
            krel::Frame().currentOutPort = port;
            krelRender();
        }
    }
    krel::Frame().currentOutPort = 0;
    EXPECT_EQ(e->NextIndex, 3u);
    // The first particle has moved in each of the three frames of the main out port only.
    EXPECT_FLOAT_EQ(e->Particles[0].Pos.x, 2 + 0.001f * 16 * 3);
}

TEST_F(Fire, FireExFollowsTheFramesOfItsTextureOverTheParticlesLife) {
    PUserObject o = Owner(1.5f, 1, 1, 1);
    const uint32_t cells[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    PTexture t = CellTexture(4, 1, {cells[0], cells[1], cells[2], cells[3]});
    PEffect e = krelAddFireExEffect(0, 0.25f, kStill, kStill, 10000, 300, 4, t);
    ASSERT_NE(e, nullptr);
    o->Effects[0] = e;
    e->Emitting = 1;
    e->FadeOut = 0;
    for (uint32_t i = 0; i < 5; ++i)
        e->Particles[i].Frame = 1024;
    // Emitted at age 0, then seen at the ages listed (the colour shows the frame).
    const struct {
        uint32_t step, frame;
    } ages[] = {{10000, 0}, {90, 0}, {20, 1}, {100, 2}, {89, 2}, {1, 3}, {1, 3}};
    uint32_t age = 0;
    for (const auto& a : ages) {
        const Image frame = StepAndCapture(a.step);
        if (a.step != 10000) age += a.step;
        EXPECT_EQ(ColourAt(frame, 2, 1.5f), cells[a.frame]) << "age " << age;
    }
    // Past its life the particle has died.
    EXPECT_FALSE(e->Particles[0].Alive);
    EXPECT_EQ(ColourAt(StepAndCapture(1), 2, 1.5f), kBlack);

    // A fixed frame index shows that frame.
    e->Particles[1].Frame = 2;
    e->LastTime -= 10000;
    EXPECT_EQ(ColourAt(StepAndCapture(1), 2, 1.5f), cells[2]);
}

} // namespace
