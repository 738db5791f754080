// Drawing of the layers, read back as pixels: order within and across layers, layer ranges of
// out ports, extended sprites (rotation, corners, gradient, outline, texture window), user
// objects and records that change while their layer is drawn.
#include "sprites_scene.h"

#include "engine/sprites/layers.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace krel::testing;
using namespace sprites_scene;

namespace {

constexpr uint32_t kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF,
                   kYellow = 0xFFFF00, kCyan = 0x00FFFF, kMagenta = 0xFF00FF, kWhite = 0xFFFFFF;

class Drawing : public ::testing::Test {
protected:
    void SetUp() override { StartScene(); }
    void TearDown() override { StopScene(); }
};

TEST_F(Drawing, SlotOrderWithinALayerAndLayerOrderAcross) {
    PSpriteEx first = Solid(0.5f, 0.5f, 1.5f, 1, kRed, 2);
    PSpriteEx middle = Solid(1.5f, 0.5f, 1.5f, 1, kGreen, 2);
    Solid(2.5f, 0.5f, 1, 1, kBlue, 2);
    Solid(0, 1, 4, 1, kYellow, 1);              // under layer 2, added after it
    Solid(1.6f, 0.6f, 0.3f, 0.3f, kMagenta, 3); // over layer 2
    ExpectColours(RenderAndCapture(),
                  {{1.0f, 0.75f, kRed},
                   {1.75f, 1.25f, kGreen},
                   {2.75f, 1.25f, kBlue},
                   {1.75f, 0.75f, kMagenta},
                   {0.25f, 1.75f, kYellow},
                   {0.25f, 0.25f, kBlack}},
                  "order");

    // The new record takes the middle's slot, so it is drawn between the first and the third,
    // although it was added last.
    krelDeleteSpriteEx(middle);
    Solid(1.5f, 0.5f, 1.5f, 1, kCyan, 2);
    ExpectColours(RenderAndCapture(), {{1.75f, 1.25f, kCyan}, {2.75f, 1.25f, kBlue}}, "reuse");

    // Moved to a higher layer, the first record comes out on top.
    krelChangeSpriteLayer(first, 3);
    ExpectColours(RenderAndCapture(), {{1.75f, 1.25f, kRed}}, "moved");
}

TEST_F(Drawing, OutPortsDrawTheirLayerRange) {
    Solid(0.25f, 0.25f, 0.5f, 0.5f, kRed, 4);
    Solid(1.25f, 0.25f, 0.5f, 0.5f, kGreen, 5);
    Solid(2.25f, 0.25f, 0.5f, 0.5f, kBlue, 7);
    Solid(3.25f, 0.25f, 0.5f, 0.5f, kYellow, 8);
    Solid(0.25f, 2.25f, 0.5f, 0.5f, kWhite, 0);
    // Start-up range 0..3: layer 4 and above are registered but not drawn.
    ExpectColours(RenderAndCapture(),
                  {{0.5f, 0.5f, kBlack}, {1.5f, 0.5f, kBlack}, {0.5f, 2.5f, kWhite}}, "default");

    krelSetZLevels(5, 3);
    EXPECT_EQ(krelGetMainOutPort()->FirstLayer, 5);
    EXPECT_EQ(krelGetMainOutPort()->LastLayer, 7);
    ExpectColours(RenderAndCapture(),
                  {{0.5f, 0.5f, kBlack},
                   {1.5f, 0.5f, kGreen},
                   {2.5f, 0.5f, kBlue},
                   {3.5f, 0.5f, kBlack},
                   {0.5f, 2.5f, kBlack}},
                  "5to7");

    // A range that ends below its start draws nothing.
    krelGetMainOutPort()->LastLayer = 4;
    ExpectColours(RenderAndCapture(), {{1.5f, 0.5f, kBlack}, {2.5f, 0.5f, kBlack}}, "empty");
}

namespace {
void MoveRangeUp(uint32_t, PUserObject) {
    krelSetZLevels(5, 3);
}
} // namespace

TEST_F(Drawing, ARangeChangedDuringAFrameActsFromTheNextFrame) {
    krelAddUserObject(0, MoveRangeUp);
    Solid(1.25f, 0.25f, 0.5f, 0.5f, kGreen, 6);
    ExpectColours(RenderAndCapture(), {{1.5f, 0.5f, kBlack}}, "same_frame");
    ExpectColours(RenderAndCapture(), {{1.5f, 0.5f, kGreen}}, "next_frame");
}

TEST_F(Drawing, ANewOutPortDrawsLayerZeroOnly) {
    Solid(0, 0, 4, 3, kRed, 0);
    Solid(0.5f, 1, 3, 1, kGreen, 1);
    // Right half of the window; its world window is the whole 4 x 3 world.
    POutPort second = krelAddOutPort(80, 0, 80, 120, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->FirstLayer, 0);
    EXPECT_EQ(second->LastLayer, 0);

    // One pass of the main loop, each port captured in its own frame.
    krel::Frame().currentOutPort = 0;
    Image frame = RenderAndCapture();
    // Main port (the whole window, 40 px per unit): world (1, 1.5).
    EXPECT_TRUE(PixelIs(frame, 40, 60, kGreen, 3, "main_port"));
    krel::Frame().currentOutPort = 1;
    frame = RenderAndCapture();
    // Second port (right half, 20 px per unit across): world (2, 1.5), layer 1 not drawn.
    EXPECT_TRUE(PixelIs(frame, 120, 60, kRed, 3, "second_port"));

    // After the pass the second port is current, and krelSetZLevels sets its range.
    krelSetZLevels(1, 1);
    EXPECT_EQ(second->FirstLayer, 1);
    EXPECT_EQ(second->LastLayer, 1);
    EXPECT_EQ(krelGetMainOutPort()->LastLayer, 3);
    krel::Frame().currentOutPort = 0;
    krelRender();
    krel::Frame().currentOutPort = 1;
    frame = RenderAndCapture();
    EXPECT_TRUE(PixelIs(frame, 120, 60, kGreen, 3, "second_port_layer1"));
    EXPECT_TRUE(PixelIs(frame, 150, 10, kBlack, 3, "second_port_layer1_bg"));
}

TEST_F(Drawing, RecordsTaggedSevenOrMoreAreSkipped) {
    Solid(0, 0, 1, 1, kRed, 0);
    PSpriteEx hidden = Solid(0, 0, 4, 3, kGreen, 0);
    Solid(3, 0, 1, 1, kBlue, 0);
    hidden->SpriteType = 7;
    ExpectColours(RenderAndCapture(), {{0.5f, 0.5f, kRed}, {2, 1.5f, kBlack}, {3.5f, 0.5f, kBlue}},
                  "tag7");
    hidden->SpriteType = stSpriteEx; // back to a kind the clear frees normally
}

TEST_F(Drawing, RotationAndStoredCornersDrawAlike) {
    PSpriteEx s = Solid(1, 1, 2, 1, kWhite, 0);
    s->Angle = 90; // 2 x 1 about the centre (2, 1.5): now 1 wide and 2 high
    ExpectColours(RenderAndCapture(), {{2, 0.7f, kWhite}, {2, 2.3f, kWhite}, {1.2f, 1.5f, kBlack}},
                  "rotated");

    // An angle whose sense shows: drawn by the matrix and from krelNotifySprite's corners.
    for (float angle : {90.0f, 30.0f, -150.0f}) {
        s->X = 1;
        s->Angle = angle;
        s->Transformed = 0;
        const Image rotated = RenderAndCapture();
        krelNotifySprite(s);
        s->Transformed = 1;
        s->X = 3; // ignored while the stored corners are drawn
        s->Angle = 0;
        const Image stored = RenderAndCapture();
        int differing = 0;
        for (int y = 0; y < rotated.height; ++y)
            for (int x = 0; x < rotated.width; ++x)
                differing += rotated.At(x, y) != stored.At(x, y);
        EXPECT_LE(differing, 4) << "angle " << angle;
        if (differing > 4) {
            SavePng("rotated.png", rotated);
            SavePng("stored.png", stored);
        }
    }
}

TEST_F(Drawing, CornersFollowTheAngle) {
    struct Case {
        float x, y, w, h, angle;
        float corners[8]; // X1, Y1 .. X4, Y4
    };
    const Case cases[] = {
        {0, 0, 2, 1, 90, {1.5f, -0.5f, 0.5f, -0.5f, 0.5f, 1.5f, 1.5f, 1.5f}},
        {1, 2, 2, 1, 0, {1, 2, 1, 3, 3, 3, 3, 2}},
        {0, 0, 2, 2, 180, {2, 2, 2, 0, 0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        // TAnimSprite shares the fields up to Transformed and is taken as well.
        PSpriteEx ex = krelAddSpriteEx(c.x, c.y, 0);
        PAnimSprite anim = krelAddAnimSprite(c.x, c.y, 0);
        ex->Width = anim->Width = c.w;
        ex->Height = anim->Height = c.h;
        ex->Angle = anim->Angle = c.angle;
        krelNotifySprite(ex);
        krelNotifySprite(reinterpret_cast<PSpriteEx>(anim));
        const float gotEx[8] = {ex->X1, ex->Y1, ex->X2, ex->Y2, ex->X3, ex->Y3, ex->X4, ex->Y4};
        const float gotAnim[8] = {anim->X1, anim->Y1, anim->X2, anim->Y2,
                                  anim->X3, anim->Y3, anim->X4, anim->Y4};
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(gotEx[k], c.corners[k], 1e-6) << "angle " << c.angle << " field " << k;
            EXPECT_EQ(gotAnim[k], gotEx[k]);
        }
    }

    // Records without corner fields are left alone: a user object's UserData lies where X1
    // would be, and an easy sprite ends before the corners.
    PUserObject u = krelAddUserObject(0, nullptr);
    u->Width = 2;
    u->Angle = 90;
    u->UserData = 1234;
    krelNotifySprite(reinterpret_cast<PSpriteEx>(u));
    EXPECT_EQ(u->UserData, 1234u);
    krelNotifySprite(reinterpret_cast<PSpriteEx>(krelAddEasySprite(0, 0, 0)));
}

TEST_F(Drawing, ColourAlphaGradientAndOutline) {
    // Gradient with the default second colour: opaque white along the top edge (corners 1
    // and 4), transparent along the bottom edge.
    PSpriteEx g = Solid(0.5f, 0.5f, 1, 2, kWhite, 0);
    g->Gradient = 1;
    // Blending is on without a texture too: half-transparent red over black.
    PSpriteEx half = Solid(2, 0.5f, 0.5f, 0.5f, kRed, 0);
    half->Color.a = 0.5f;
    // An outline three pixels wide, nothing inside.
    PSpriteEx outline = Solid(2, 1.5f, 1.5f, 1, kGreen, 0);
    outline->Wireframe = 1;
    outline->LineWidth = 3;

    const Image frame = RenderAndCapture();
    const int top = 21, middle = 60, bottom = 98; // pixel rows inside the gradient sprite
    for (int x : {25, 40, 55}) {
        EXPECT_GE(int(frame.At(x, top) & 0xFF), 235) << "x " << x;
        EXPECT_NEAR(int(frame.At(x, middle) & 0xFF), 64, 8) << "x " << x;
        EXPECT_LE(int(frame.At(x, bottom) & 0xFF), 8) << "x " << x;
    }
    EXPECT_TRUE(PixelIs(frame, 90, 30, 0x800000, 3, "half_alpha"));
    EXPECT_TRUE(PixelIs(frame, 100, 60, kGreen, 3, "outline_edge"));
    EXPECT_TRUE(PixelIs(frame, 100, 80, kBlack, 3, "outline_inside"));
    // The next record is drawn flat and opaque again.
    PSpriteEx after = Solid(3.5f, 0.5f, 0.5f, 0.5f, kBlue, 0);
    (void)after;
    EXPECT_TRUE(PixelIs(RenderAndCapture(), 150, 30, kBlue, 3, "after_gradient"));
}

TEST_F(Drawing, TexturesShowTheirTopRowAtTheTopEdge) {
    PTexture t = CellTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
    ASSERT_NE(t, nullptr);
    PEasySprite easy = krelAddEasySprite(0, 0, 0);
    easy->Width = easy->Height = 2;
    easy->Texture = t;
    // Texture windows: the top-right cell, then the bottom-left cell.
    PSpriteEx topRight = krelAddSpriteEx(2.5f, 0.25f, 0);
    topRight->Width = topRight->Height = 1;
    topRight->Texture = t;
    topRight->TexX = 0.5f;
    topRight->TexY = 0.5f;
    topRight->TexWidth = topRight->TexHeight = 0.5f;
    PSpriteEx bottomLeft = krelAddSpriteEx(2.5f, 1.75f, 0);
    bottomLeft->Width = bottomLeft->Height = 1;
    bottomLeft->Texture = t;
    bottomLeft->TexWidth = bottomLeft->TexHeight = 0.5f;

    ExpectColours(RenderAndCapture(),
                  {{0.5f, 0.5f, kRed},
                   {1.5f, 0.5f, kGreen},
                   {0.5f, 1.5f, kBlue},
                   {1.5f, 1.5f, kWhite},
                   {2.6f, 0.35f, kGreen},
                   {3.4f, 1.15f, kGreen},
                   {2.6f, 1.85f, kBlue},
                   {3.4f, 2.65f, kBlue}},
                  "texture");
}

// ---- User objects ------------------------------------------------------------------------------

GLint StackDepth() {
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
}

GLint g_depthInProc = 0;
void DrawSquare(uint32_t rgb, TUserObject* o) {
    g_depthInProc = StackDepth();
    glColor3ub(GLubyte(rgb >> 16), GLubyte(rgb >> 8), GLubyte(rgb));
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(0.5f, 0);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(0, 0.5f);
    glEnd();
    o->X = 0; // moving itself home does not spare it the pop
    o->Y = 0;
}

TEST_F(Drawing, UserObjectsDrawInTheirOwnMatrixOnlyWhenMoved) {
    PUserObject o = krelAddUserObject(0, DrawSquare);
    o->UserData = kYellow;
    const GLint outside = StackDepth();

    ExpectColours(RenderAndCapture(), {{0.25f, 0.25f, kYellow}}, "home");
    EXPECT_EQ(g_depthInProc, outside);

    o->X = 1;
    o->Y = 1;
    ExpectColours(RenderAndCapture(), {{1.25f, 1.25f, kYellow}, {0.25f, 0.25f, kBlack}}, "moved");
    EXPECT_EQ(g_depthInProc, outside + 1);
    EXPECT_EQ(StackDepth(), outside);

    // Rotated a quarter turn about its origin: the square now lies left of it (y down).
    o->X = 2;
    o->Y = 1;
    o->Angle = 90;
    ExpectColours(RenderAndCapture(), {{1.75f, 1.25f, kYellow}, {2.25f, 1.25f, kBlack}}, "rotated");
    EXPECT_EQ(StackDepth(), outside);
}

// A callback that changes its own layer while it is drawn.
PSpriteEx g_added = nullptr;
void AddOnce(uint32_t, TUserObject* o) {
    if (!g_added) g_added = Solid(1, 1, 1, 1, kGreen, o->Layer);
}
void ClearOwnLayer(uint32_t, TUserObject* o) {
    krelClearLayer(o->Layer);
}

TEST_F(Drawing, RecordsAddedWhileALayerIsDrawnAppearNextFrame) {
    g_added = nullptr;
    PUserObject o = krelAddUserObject(1, AddOnce);
    // Fill the layer so that the addition must grow (and may move) the array.
    for (int i = 0; i < 3; ++i)
        Solid(3.5f, 2.5f, 0.1f, 0.1f, kWhite, 1);
    ExpectColours(RenderAndCapture(), {{1.5f, 1.5f, kBlack}}, "first_frame");
    ASSERT_NE(g_added, nullptr);
    EXPECT_EQ(*g_added->Slot, g_added);
    ExpectColours(RenderAndCapture(), {{1.5f, 1.5f, kGreen}}, "second_frame");
    krelDeleteUserObject(o);
}

TEST_F(Drawing, ACallbackClearingItsOwnLayerEndsThatLayerSafely) {
    PUserObject o = krelAddUserObject(2, ClearOwnLayer);
    o->UseEffects = 1; // the routine reads its record again after the callback
    Solid(1, 1, 1, 1, kRed, 2);
    Solid(0, 0, 1, 1, kBlue, 3);
    ExpectColours(RenderAndCapture(), {{1.5f, 1.5f, kBlack}, {0.5f, 0.5f, kBlue}}, "cleared");
    EXPECT_EQ(krel::sprites::LayerLength(2), 0u);
    ExpectColours(RenderAndCapture(), {{0.5f, 0.5f, kBlue}}, "after");
}

TEST_F(Drawing, ProportionalSizeFromTheTexture) {
    PTexture wide = CellTexture(2, 1, {kRed, kGreen}, 8); // 16 x 8 pixels
    PSpriteEx s = krelAddSpriteEx(0, 0, 0);
    s->Width = 3;
    s->Height = 1;
    krelProportionalImageSprite(s, 1); // no texture: unchanged
    EXPECT_EQ(s->Height, 1);
    s->Texture = wide;
    krelProportionalImageSprite(s, 1);
    EXPECT_EQ(s->Height, 1.5f);
    s->Height = 2;
    krelProportionalImageSprite(s, 0);
    EXPECT_EQ(s->Width, 4);

    // A user object's eighth field is its callback, not a texture: left alone.
    PUserObject u = krelAddUserObject(0, nullptr);
    u->Width = 1;
    u->Height = 1;
    krelProportionalImageSprite(u, 1);
    EXPECT_EQ(u->Height, 1);
}

} // namespace
