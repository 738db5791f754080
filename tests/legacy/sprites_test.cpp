// Legacy sprite lists: drawing by z level in a fixed order of kinds, the list discipline, frame
// animation with the one-shot mode, user objects and corners.
#include "legacy_harness.h"

#include "engine/frame/frame.h"
#include "legacy/sprites.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace krel::testing;

namespace {

// Textures of one colour each (0xRRGGBBAA), written as TGA files and read back.
PTexture ColourTexture(const char* name, uint32_t rgba) {
    static uint32_t colour;
    colour = rgba;
    WriteFile(name, TgaBytes(2, 2, [](int, int) { return colour; }));
    PTexture t = krelAddTexture(name, 0, 0, tmReplace);
    std::remove(name);
    return t;
}

// A 4 x 2 frame sheet: cell (column, row) from the bottom-left has red = 60 x column + 20 and
// green = 100 x row + 50.
uint32_t Sheet(int x, int y) {
    return (uint32_t(60 * x + 20) << 24) | (uint32_t(100 * y + 50) << 16) | 0xFF;
}

class LegacySprites : public ::testing::Test {
protected:
    void SetUp() override { StartLegacy(0, nullptr, 160, 120); }
    void TearDown() override {
        krelDestroy();
        krelSetZLevelsCount(3);
        UseRealClock();
    }
    // A sprite covering the whole default world window.
    template <class Sprite>
    static Sprite* Cover(Sprite* s) {
        s->Width = 4;
        s->Height = 3;
        return s;
    }
    static uint32_t Centre() { return RenderAndCapture().At(80, 60); }
};

int g_userCalls = 0;
void DrawBottomRightQuarter() {
    ++g_userCalls;
    glColor4f(0, 0, 1, 1);
    glBegin(GL_QUADS);
    glVertex2f(2, 1.5f);
    glVertex2f(2, 3);
    glVertex2f(4, 3);
    glVertex2f(4, 1.5f);
    glEnd();
}

} // namespace

TEST_F(LegacySprites, KindsDrawInTheirFixedOrderWithinALevelAndLevelsUpward) {
    PSpriteEx ex = Cover(krelAddSpriteEx(0, 0)); // added first, drawn after the easy sprite
    ex->ColorG = ex->ColorB = 0;
    Cover(krelAddEasySprite(0, 0));
    EXPECT_EQ(Centre(), 0xFF0000u);

    PAnimSprite anim = Cover(krelAddAnimSprite(0, 0)); // an untextured coloured quad
    anim->ColorR = anim->ColorB = 0;
    anim->ZLevel = 1;
    EXPECT_EQ(Centre(), 0x00FF00u);

    PSpriteEx top = Cover(krelAddSpriteEx(0, 0));
    top->ColorR = top->ColorG = 0;
    top->ZLevel = 3; // beyond the 3 levels drawn by default
    EXPECT_EQ(Centre(), 0x00FF00u);
    krelSetZLevelsCount(4);
    EXPECT_EQ(Centre(), 0x0000FFu);
    // A count of 0 is counted in a byte: levels 0 to 255.
    top->ZLevel = 255;
    krelSetZLevelsCount(0);
    EXPECT_EQ(Centre(), 0x0000FFu);
}

TEST_F(LegacySprites, DeletingTheFirstOfThreeMovesTheLastIntoItsPlace) {
    PEasySprite first = Cover(krelAddEasySprite(0, 0));
    first->Texture = ColourTexture("legacy_red.tga", 0xFF0000FF);
    Cover(krelAddEasySprite(0, 0))->Texture = ColourTexture("legacy_green.tga", 0x00FF00FF);
    Cover(krelAddEasySprite(0, 0))->Texture = ColourTexture("legacy_blue.tga", 0x0000FFFF);
    EXPECT_EQ(Centre(), 0x0000FFu);
    krelDeleteEasySprite(first);
    EXPECT_EQ(Centre(), 0x00FF00u); // blue, then green on top of it
    krelDeleteEasySprite(first);    // no longer in the list: ignored
    PEasySprite easy = krelAddEasySprite(0, 0);
    krelDeleteSpriteEx(reinterpret_cast<PSpriteEx>(easy)); // not of its list: ignored
    EXPECT_TRUE(krel::legacy::sprites::IsListedSprite(easy));
    EXPECT_EQ(Centre(), 0x00FF00u);
}

TEST_F(LegacySprites, OneShotSpriteDeletesItselfAndTheLastSpriteIsExaminedInItsPlace) {
    PAnimSprite shot = krelAddAnimSprite(0, 0);
    shot->AnimType = atOneShotForward;
    shot->LastFrame = 3;
    shot->FrameDelay = 0;
    PAnimSprite middle = krelAddAnimSprite(0, 0);
    PAnimSprite last = krelAddAnimSprite(0, 0);
    for (PAnimSprite s : {middle, last}) {
        s->LastFrame = 100; // atLoopForward, a step at every draw
    }
    for (uint16_t frame = 1; frame <= 3; ++frame) {
        krelRender();
        EXPECT_EQ(shot->Frame, frame);
    }
    krelRender(); // on its last frame: deleted, and `last` moves into its place
    EXPECT_FALSE(krel::legacy::sprites::IsListedSprite(shot));
    EXPECT_EQ(middle->Frame, 4);
    EXPECT_EQ(last->Frame, 4); // stepped in the same pass, not skipped
    krelRender();
    EXPECT_EQ(middle->Frame, 5);
    EXPECT_EQ(last->Frame, 5);
}

TEST_F(LegacySprites, AnimationShowsOneCellCountedFromTheFirstStoredRow) {
    WriteFile("legacy_sheet.tga", TgaBytes(4, 2, Sheet));
    PAnimSprite s = Cover(krelAddAnimSprite(0, 0));
    s->Texture = krelAddTexture("legacy_sheet.tga", 0, 0, tmReplace);
    std::remove("legacy_sheet.tga");
    ASSERT_NE(s->Texture, nullptr);
    // A new sprite loops between frames 0 and 0 of one frame: the whole sheet, its first stored
    // row at the bottom.
    const Image whole = RenderAndCapture();
    EXPECT_EQ(whole.At(5, 115), 0x143200u);
    EXPECT_EQ(whole.At(155, 5), 0xC89600u);
    s->FramesX = 4;
    s->FramesY = 2;
    s->Frame = 5; // column 1, row 1: s 0.25 to 0.5, t 0.5 to 1
    s->AnimType = atNone;
    EXPECT_EQ(Centre(), 0x509600u);
    s->Frame = 2;
    EXPECT_EQ(Centre(), 0x8C3200u);
    // Without a texture: a plain quad in the sprite's colour, still animated.
    s->Texture = nullptr;
    s->ColorR = 0;
    s->AnimType = atLoopForward;
    s->LastFrame = 7;
    EXPECT_EQ(Centre(), 0x00FFFFu);
    EXPECT_EQ(s->Frame, 3);
}

TEST_F(LegacySprites, FrameDelayStepsOnTheOutPortsFrameTime) {
    krelRender(); // the sprite counts from the frame time of the main out port's last frame
    PAnimSprite s = krelAddAnimSprite(0, 0);
    s->FrameDelay = 100;
    s->LastFrame = 3;
    krelRender();
    EXPECT_EQ(s->Frame, 0);
    AdvanceTicks(100);
    krelRender();
    krelRender(); // at most one step per 100 ms
    EXPECT_EQ(s->Frame, 1);
    AdvanceTicks(250);
    krelRender();
    EXPECT_EQ(s->Frame, 2);
}

TEST_F(LegacySprites, UserObjectDrawsInWorldCoordinatesWithoutArgument) {
    g_userCalls = 0;
    PUserObject o = krelAddUserObject(2, DrawBottomRightQuarter);
    const Image frame = RenderAndCapture();
    EXPECT_EQ(g_userCalls, 1);
    EXPECT_TRUE(PixelIs(frame, 120, 90, 0x0000FF, 0, "legacy_user_object"));
    EXPECT_TRUE(PixelIs(frame, 40, 30, 0x000000, 0, "legacy_user_object"));
    o->ZLevel = 3;
    krelRender();
    EXPECT_EQ(g_userCalls, 1);
}

TEST_F(LegacySprites, NotifySpriteComputesTheRotatedCorners) {
    PSpriteEx s = krelAddSpriteEx(0, 0);
    s->Width = 2;
    s->Height = 1;
    s->Angle = 90;
    krelNotifySprite(s);
    const float expected[8] = {1.5f, -0.5f, 0.5f, -0.5f, 0.5f, 1.5f, 1.5f, 1.5f};
    const float got[8] = {s->X1, s->Y1, s->X2, s->Y2, s->X3, s->Y3, s->X4, s->Y4};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-6) << i;
    // Drawn from its corners it covers what it covers untransformed.
    s->X = 1;
    s->Y = 1;
    krelNotifySprite(s);
    const Image plain = RenderAndCapture();
    s->Transformed = 1;
    const Image corners = RenderAndCapture();
    EXPECT_EQ(plain.rgba, corners.rgba);
}

TEST_F(LegacySprites, ProportionalImageSpriteFollowsTheTexture) {
    WriteFile("legacy_wide.tga", TgaBytes(100, 60, [](int, int) { return 0xFFFFFFFFu; }));
    PTexture t = krelAddTexture("legacy_wide.tga", 1, 0, tmReplace);
    std::remove("legacy_wide.tga");
    PEasySprite s = krelAddEasySprite(0, 0);
    s->Texture = t;
    s->Width = 1;
    krelProportionalImageSprite(s, 1);
    EXPECT_FLOAT_EQ(s->Height, 0.6f);
    PSliderSprite slider = krelAddSliderSprite(0, 0);
    slider->Texture = t;
    krelProportionalImageSprite(slider, 0);
    EXPECT_FLOAT_EQ(slider->Width, 0.25f / 0.6f);
    // A record of no sprite list is left alone.
    PButtonSprite button = krelAddButtonSprite(0, 0);
    button->Texture = t;
    krelProportionalImageSprite(button, 1);
    EXPECT_FLOAT_EQ(button->Height, 0.25f);
}
