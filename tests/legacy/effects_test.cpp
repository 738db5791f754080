// The luminescence effect: its fan, colours and blending, the passes behind and in front of its
// owner, kinds that are not drawn, sharing, user objects, and deletes while it is drawn.
#include "legacy_harness.h"

#include "legacy/effects.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using namespace krel::testing;
namespace effects = krel::legacy::effects;

namespace {

const TKRELColor kWarmCentre = {1.0f, 0.9f, 0.5f, 0.5f};
const TKRELColor kWarmRim = {1.0f, 0.9f, 0.5f, 0.0f};

class LegacyEffects : public ::testing::Test {
protected:
    // 160 x 120 pixels for the 4 x 3 world: 40 pixels a unit.
    void SetUp() override { StartLegacy(0, nullptr, 160, 120); }
    void TearDown() override {
        krelDestroy();
        krelClearEffects();
        UseRealClock();
    }
    // A sprite of size 0 whose centre is the world point (x, y), carrying `e` in slot 0.
    static PEasySprite Holder(float x, float y, PEffect e) {
        PEasySprite s = krelAddEasySprite(x, y);
        s->Width = s->Height = 0;
        s->UseEffects = 1;
        s->Effects[0] = e;
        return s;
    }
};

// Triangles that one draw of the effect in an owner's slot 0 sends down the pipeline.
int TrianglesOf(PEffect e) {
    effects::Owner owner{};
    owner.X = 2;
    owner.Y = 1.5f;
    owner.UseEffects = 1;
    owner.Effects[0] = e;
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    effects::DrawEffect(owner, effects::pstEasySprite, 0);
    const GLint used = glRenderMode(GL_RENDER);
    int triangles = 0;
    for (GLint i = 0; i < used;) {
        if (buffer[size_t(i)] != GL_POLYGON_TOKEN) return -1;
        const int vertices = int(buffer[size_t(i) + 1]);
        triangles += vertices == 3 ? 1 : 0;
        i += 2 + 2 * vertices;
    }
    return triangles;
}

PEffect g_deleteDuringDraw = nullptr;
void DeleteTheEffect() {
    krelDeleteEffect(g_deleteDuringDraw);
}

} // namespace

TEST_F(LegacyEffects, FanOfCountSegmentsClosedAtItsFirstRimPoint) {
    PEffect e = krelAddLuminescenceEffect(32, 1.0f, kWarmCentre, kWarmRim);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EffectType, etLuminescence);
    EXPECT_EQ(e->Behind, 0);
    // The centre and 33 rim points, the last on the first: 32 triangles, no gap.
    EXPECT_EQ(TrianglesOf(e), 32);
    e->Count = 4;
    EXPECT_EQ(TrianglesOf(e), 4);
    e->Count = 0; // no rim to draw
    EXPECT_EQ(TrianglesOf(e), 0);
}

TEST_F(LegacyEffects, ARimOfEveryCountFinishesAndBeyond65536SegmentsLooksTheSame) {
    // The largest count draws (a loop counter of the count's width never ended) as a rim of
    // 65536 segments: the same disc to the pixel.
    PEffect e = krelAddLuminescenceEffect(0xFFFFFFFFu, 1.0f, kWarmCentre, kWarmRim);
    Holder(2, 1.5f, e);
    const Image most = RenderAndCapture();
    e->Count = 65536;
    const Image capped = RenderAndCapture();
    EXPECT_TRUE(PixelIs(most, 80, 60, 0x807340, 4, "legacy_glow_most"));
    EXPECT_EQ(most.rgba, capped.rgba);
}

TEST_F(LegacyEffects, GlowFadesFromHalfTransparentWarmCentreToClearRim) {
    PEffect e = krelAddLuminescenceEffect(32, 1.0f, kWarmCentre, kWarmRim);
    Holder(2, 1.5f, e);
    const Image frame = RenderAndCapture();
    // Over black: the centre colour at half strength; half way out a quarter; the rim nothing.
    EXPECT_TRUE(PixelIs(frame, 80, 60, 0x807340, 4, "legacy_glow"));
    EXPECT_TRUE(PixelIs(frame, 100, 60, 0x403920, 4, "legacy_glow"));
    EXPECT_TRUE(PixelIs(frame, 80, 102, 0x000000, 0, "legacy_glow"));
    EXPECT_TRUE(PixelIs(frame, 80, 10, 0x000000, 0, "legacy_glow"));
    // Blending and smooth shading are switched off again.
    EXPECT_FALSE(GLEnabled(GL_BLEND));
    EXPECT_EQ(GLInteger(GL_SHADE_MODEL), GL_FLAT);
}

TEST_F(LegacyEffects, BehindIsCoveredByTheSpriteInFrontIsBlendedOverIt) {
    WriteFile("legacy_red.tga", TgaBytes(2, 2, [](int, int) { return 0xFF0000FFu; }));
    PEffect e = krelAddLuminescenceEffect(32, 1.0f, krelColor(0, 0, 1, 1), krelColor(0, 0, 1, 1));
    PEasySprite s = krelAddEasySprite(1.75f, 1.25f); // 0.5 x 0.5 around the world's centre
    s->Texture = krelAddTexture("legacy_red.tga", 0, 0, tmReplace);
    std::remove("legacy_red.tga");
    s->UseEffects = 1;
    s->Effects[2] = e;
    EXPECT_EQ(RenderAndCapture().At(80, 60), 0x0000FFu); // in front
    e->Behind = 1;
    Image frame = RenderAndCapture();
    EXPECT_EQ(frame.At(80, 60), 0xFF0000u);
    EXPECT_EQ(frame.At(80, 80), 0x0000FFu); // outside the sprite, inside the disc
    s->UseEffects = 0;
    EXPECT_EQ(RenderAndCapture().At(80, 80), 0x000000u);
}

TEST_F(LegacyEffects, OnlyTheLuminescenceIsDrawnAndSharedEffectsGlowAroundEachOwner) {
    PEffect e = krelAddLuminescenceEffect(16, 0.5f, krelColor(1, 1, 1, 1), krelColor(1, 1, 1, 1));
    Holder(0.5f, 0.5f, e);
    Holder(3.5f, 2.5f, e);
    Image frame = RenderAndCapture();
    EXPECT_EQ(frame.At(20, 20), 0xFFFFFFu);
    EXPECT_EQ(frame.At(140, 100), 0xFFFFFFu);
    EXPECT_EQ(frame.At(80, 60), 0x000000u);
    e->EffectType = etBlur; // kept, never drawn
    frame = RenderAndCapture();
    EXPECT_EQ(frame.At(20, 20), 0x000000u);
    EXPECT_TRUE(effects::IsListedEffect(e));
}

TEST_F(LegacyEffects, UserObjectEffectsGlowAroundTheWorldOrigin) {
    PEffect e = krelAddLuminescenceEffect(16, 0.5f, krelColor(1, 1, 1, 1), krelColor(1, 1, 1, 1));
    PUserObject o = krelAddUserObject(0, nullptr);
    o->UseEffects = 1;
    o->Effects[1] = e;
    const Image frame = RenderAndCapture();
    EXPECT_EQ(frame.At(5, 5), 0xFFFFFFu);
    EXPECT_EQ(frame.At(40, 40), 0x000000u);
}

TEST_F(LegacyEffects, DeletedWhileItsOwnerIsDrawnItStaysReadableUntilTheFrameEnds) {
    // The procedure deletes the effect of its own user object; the pass in front still reads
    // the record (and, run under the sanitizers, must not find it freed).
    g_deleteDuringDraw = krelAddLuminescenceEffect(16, 0.5f, kWarmCentre, kWarmRim);
    PUserObject o = krelAddUserObject(0, DeleteTheEffect);
    o->UseEffects = 1;
    o->Effects[0] = g_deleteDuringDraw;
    krelRender();
    EXPECT_FALSE(effects::IsListedEffect(g_deleteDuringDraw));
    o->Effects[0] = nullptr;
    krelRender();
}

TEST_F(LegacyEffects, ClearAndDeleteKeepToTheList) {
    PEffect a = krelAddLuminescenceEffect(8, 1, kWarmCentre, kWarmRim);
    PEffect b = krelAddLuminescenceEffect(8, 1, kWarmCentre, kWarmRim);
    krelDeleteEffect(a);
    krelDeleteEffect(a); // no longer listed: ignored
    krelDeleteEffect(nullptr);
    EXPECT_TRUE(effects::IsListedEffect(b));
    krelClearEffects();
    EXPECT_FALSE(effects::IsListedEffect(b));
}
