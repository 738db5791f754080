// Blur: copies recorded at the interval along the owner's path, fading over their life, growing
// and drifting per drawn frame, the frames and angles of an animated owner, owners it ignores.
#include "effects_scene.h"

#include "engine/frame/frame.h"

#include <gtest/gtest.h>

using namespace krel::testing;
using namespace effects_scene;

namespace {

using Blur = EffectScene;
const TKrelPoint kStill = {0, 0};

TEST_F(Blur, CopiesAlongThePathFadeOverTheirLife) {
    PEasySprite s = krelAddEasySprite(0.1f, 1.4f, 0);
    s->Width = s->Height = 0.25f;
    s->UseEffects = 1;
    PEffect e = krelAddBlur(5, 50, 0, 0.5f, 0, kStill);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Life, 250u);
    e->Behind = 1;
    s->Effects[0] = e;
    // 0.01 units per ms, frames every 10 ms: copies every 50 ms, 0.5 units apart.
    for (int frame = 0; frame < 25; ++frame) {
        s->X += 0.1f;
        Step(10);
    }
    int alive = 0;
    for (uint32_t i = 0; i < 5; ++i)
        alive += e->Particles[i].Alive;
    EXPECT_EQ(alive, 5);
    // The sprite leaves its place; the newest copy stays where it was recorded.
    s->X = 3.7f;
    Image frame = StepAndCapture(0);
    // Ages 200, 150, 100, 50 and 0 of a 250 ms life, from a starting opacity of 0.5.
    const float x[] = {0.6f, 1.1f, 1.6f, 2.1f, 2.6f};
    const int grey[] = {26, 51, 77, 102, 128};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(Red(ColourAt(frame, x[i] + 0.125f, 1.525f)), grey[i], 4) << "copy " << i;
    EXPECT_EQ(ColourAt(frame, 2.35f + 0.125f, 1.525f), 0x000000u); // between two copies

    // An end opacity of 1 (nothing lost over the life): every copy at the starting opacity.
    e->EdgeColor.a = 0;
    frame = StepAndCapture(0);
    EXPECT_NEAR(Red(ColourAt(frame, 0.725f, 1.525f)), 128, 4);
    // Past their life copies die.
    Step(260);
    alive = 0;
    for (uint32_t i = 0; i < 5; ++i)
        alive += e->Particles[i].Alive;
    EXPECT_EQ(alive, 1); // only the one recorded by that frame
}

TEST_F(Blur, CopiesGrowAndDriftPerDrawnFrameAndTakeTheOwnersCurrentSize) {
    PEasySprite s = krelAddEasySprite(1.75f, 1.25f, 0); // centre (2, 1.5)
    s->UseEffects = 1;
    PEffect e = krelAddBlur(1, 10000, 0.01f, 1, 1, krelPoint(0, 0.001f));
    s->Effects[0] = e;
    Step(10000); // the first drawing records the copy and draws it unscaled
    for (int i = 0; i < 49; ++i)
        Step(0);
    // The 50th drawing after the first: 1.5 times the owner's 0.5 x 0.5.
    Image frame = StepAndCapture(0);
    const TParticle& c = e->Particles[0];
    EXPECT_NEAR(c.Scale, 1.51f, 1e-4);
    EXPECT_NEAR(c.Pos.y, 1.25f + 0.051f, 1e-5);
    EXPECT_EQ(c.OwnerSize.x, 0.5f);
    EXPECT_EQ(ColourAt(frame, 2.33f, 1.5f), 0xFFFFFFu);
    EXPECT_EQ(ColourAt(frame, 2.42f, 1.5f), 0x000000u);

    // A smaller owner shrinks its copies at once.
    s->Width = s->Height = 0.25f;
    s->X = s->Y = 0;
    frame = StepAndCapture(0);
    EXPECT_EQ(ColourAt(frame, 2.33f, 1.5f), 0x000000u);
}

TEST_F(Blur, AnAnimatedOwnersCopiesKeepItsFrameAndAngle) {
    PTexture cells = CellTexture(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00});
    PAnimSprite s = krelAddAnimSprite(0.2f, 0.4f, 0);
    s->Width = 1;
    s->Height = 0.2f;
    s->Texture = cells;
    s->FramesX = s->FramesY = 2;
    s->Frame = 1;
    s->UseEffects = 1;
    PEffect e = krelAddBlur(3, 100, 0, 1, 1, kStill);
    e->Behind = 1;
    s->Effects[0] = e;
    Step(100); // a copy of frame 1, unrotated
    s->Y = 1.6f;
    s->Frame = 2;
    s->Angle = 90;
    Step(100); // a copy of frame 2, standing upright
    EXPECT_EQ(e->Particles[1].Frame, 2u);
    EXPECT_EQ(e->Particles[1].Angle, 90);
    s->X = s->Y = 2.6f;
    s->Frame = 3;
    s->Angle = 0;
    const Image frame = StepAndCapture(0);
    EXPECT_EQ(ColourAt(frame, 0.3f, 0.5f), 0x00FF00u);
    EXPECT_EQ(ColourAt(frame, 0.7f, 2.1f), 0x0000FFu);
    EXPECT_EQ(ColourAt(frame, 0.3f, 1.7f), 0x000000u);
}

TEST_F(Blur, ExtendedSpritesAndUserObjectsRecordNothing) {
    PSpriteEx x = krelAddSpriteEx(1, 1, 0);
    x->UseEffects = 1;
    PUserObject o = Owner(2, 2, 1, 1);
    PEffect a = krelAddBlur(3, 10, 0, 1, 0, kStill), b = krelAddBlur(3, 10, 0, 1, 0, kStill);
    x->Effects[0] = a;
    o->Effects[0] = b;
    const uint32_t created = a->LastTime;
    for (int i = 0; i < 5; ++i)
        Step(20);
    for (PEffect e : {a, b}) {
        EXPECT_EQ(e->LastTime, created);
        EXPECT_EQ(e->NextIndex, 0u);
        EXPECT_FALSE(e->Particles[0].Alive);
    }
}

} // namespace
