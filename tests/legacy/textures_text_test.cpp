// Legacy textures (read from files with all mipmap levels, the pixels kept, blending without an
// alpha threshold), fonts from a metrics file and an atlas image, and text sprites.
#include "legacy_harness.h"

#include "legacy/textures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace krel::testing;
namespace textures = krel::legacy::textures;

namespace {

uint32_t White(int, int) {
    return 0xFFFFFFFFu;
}

int TexParameter(PTexture t, GLenum name) {
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, t->GLTexture);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
    return v;
}

int LevelWidth(PTexture t, int level) {
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, t->GLTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &v);
    return v;
}

// A metrics file: WidthCount, FirstChar, LastChar, then the widths (fewer on request).
std::vector<uint8_t> Metrics(uint16_t count, uint16_t first, uint16_t last,
                             const std::vector<uint8_t>& widths) {
    std::vector<uint8_t> b = {uint8_t(count),      uint8_t(count >> 8), uint8_t(first),
                              uint8_t(first >> 8), uint8_t(last),       uint8_t(last >> 8)};
    for (uint8_t w : widths)
        b.push_back(w);
    return b;
}

// An atlas of three 10-pixel cells in one row: red, green, blue.
uint32_t ThreeCells(int x, int) {
    static const uint32_t cells[3] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF};
    return cells[x / 10];
}

class LegacyTexturesText : public ::testing::Test {
protected:
    // 160 x 120 pixels for the 4 x 3 world: 40 pixels a unit.
    void SetUp() override { StartLegacy(0, nullptr, 160, 120); }
    void TearDown() override {
        krelDestroy();
        UseRealClock();
        for (const char* f : {"legacy_tex.tga", "legacy_font.bin", "legacy_atlas.tga"})
            std::remove(f);
    }
    // A font of the codes 'A', 'B', 'C' on the three-cell atlas, advances 100, 50 and 100.
    static PFont AbcFont() {
        WriteFile("legacy_atlas.tga", TgaBytes(30, 4, ThreeCells));
        WriteFile("legacy_font.bin", Metrics(3, 'A', 'C', {100, 50, 100}));
        return krelLoadFont("legacy_font.bin", "legacy_atlas.tga");
    }
};

} // namespace

TEST_F(LegacyTexturesText, TexturesKeepTheImageSizesAndPixelsAndHaveEveryMipmapLevel) {
    WriteFile("legacy_tex.tga", TgaBytes(100, 60, White));
    PTexture linear = krelAddTexture("legacy_tex.tga", 2, 0, tmModulate); // any non-zero: linear
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->Width, 100u);
    EXPECT_EQ(linear->Height, 60u);
    EXPECT_EQ(linear->Alpha, 0);
    EXPECT_NE(linear->Pixels, nullptr);
    EXPECT_EQ(linear->ILImage, 0u);
    EXPECT_EQ(TexParameter(linear, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(linear, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    int level = 0; // the levels go down to a single texel
    while (LevelWidth(linear, level + 1) > 0)
        ++level;
    EXPECT_GE(level, 6);
    EXPECT_EQ(LevelWidth(linear, level), 1);
    PTexture nearest = krelAddTexture("legacy_tex.tga", 0, 7, tmReplace);
    EXPECT_EQ(nearest->Alpha, 1);
    EXPECT_EQ(TexParameter(nearest, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(nearest, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(textures::TextureCount(), 2u);
    krelDeleteTexture(linear);
    krelDeleteTexture(linear); // no longer in the table: ignored
    EXPECT_EQ(textures::TextureCount(), 1u);
    krelClearTextures();
    EXPECT_EQ(textures::TextureCount(), 0u);
}

// Red on the left half of a g_wideImage pixels wide image, blue on the right.
int g_wideImage = 0;
uint32_t RedThenBlue(int x, int) {
    return x < g_wideImage / 2 ? 0xFF0000FFu : 0x0000FFFFu;
}

TEST_F(LegacyTexturesText, ImagesWiderThanTheDriverTakesAreScaledDownWhenTheLoadFits) {
    const int maxSide = GLInteger(GL_MAX_TEXTURE_SIZE);
    ASSERT_GE(maxSide, 1024);
    g_wideImage = maxSide + maxSide / 4;
    WriteFile("legacy_tex.tga", TgaBytes(g_wideImage, 2, RedThenBlue));
    PTexture t = krelAddTexture("legacy_tex.tga", 1, 0, tmReplace);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Width, uint32_t(g_wideImage)); // the record keeps the image's sizes
    const int stored = LevelWidth(t, 0);
    EXPECT_GT(stored, 0);
    EXPECT_LE(stored, maxSide);
    std::vector<uint8_t> level(size_t(stored) * 2 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    const uint8_t* left = &level[size_t(stored / 4) * 4];
    const uint8_t* right = &level[size_t(stored * 3 / 4) * 4];
    EXPECT_EQ(std::vector<uint8_t>(left, left + 3), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(right, right + 3), (std::vector<uint8_t>{0, 0, 255}));

    // Wider than the driver takes and 160 MiB of 32-bit pixels: within the readers' cap, but
    // scaling it and building the levels would take more than a load may use. The header alone
    // decides; the pixels need not be there.
    std::vector<uint8_t> tall = TgaBytes(1, 1, White);
    const int w = maxSide + 1, h = int((uint64_t(160) << 20) / (uint64_t(w) * 4));
    tall[12] = uint8_t(w), tall[13] = uint8_t(w >> 8), tall[14] = uint8_t(h),
    tall[15] = uint8_t(h >> 8);
    WriteFile("legacy_tex.tga", tall);
    EXPECT_EQ(krelAddTexture("legacy_tex.tga", 1, 0, tmReplace), nullptr);
    EXPECT_EQ(textures::TextureCount(), 1u);
}

TEST_F(LegacyTexturesText, FilesThatCannotBeReadGiveNoTexture) {
    WriteFile("legacy_tex.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 32});
    for (const char* name : {"legacy_tex.tga", "legacy_missing.tga", "legacy_font.bin", ""})
        EXPECT_EQ(krelAddTexture(name, 1, 1, tmModulate), nullptr) << name;
    EXPECT_EQ(krelAddTexture(nullptr, 1, 1, tmModulate), nullptr);
    EXPECT_EQ(textures::TextureCount(), 0u);
    // Without a rendering context nothing is uploaded.
    WriteFile("legacy_tex.tga", TgaBytes(4, 4, White));
    krelDestroy();
    EXPECT_EQ(krelAddTexture("legacy_tex.tga", 1, 1, tmModulate), nullptr);
}

TEST_F(LegacyTexturesText, AlphaTexturesBlendWithoutAnAlphaThreshold) {
    // White at alpha 3/255 over an opaque red sprite: the current build's start-up threshold
    // (0.01) would drop it; the legacy alpha test passes every fragment.
    WriteFile("legacy_tex.tga", TgaBytes(2, 2, [](int, int) { return 0xFFFFFF03u; }));
    PSpriteEx under = krelAddSpriteEx(0, 0);
    under->Width = 4;
    under->Height = 3;
    under->ColorG = under->ColorB = 0;
    PSpriteEx over = krelAddSpriteEx(0, 0);
    over->Width = 4;
    over->Height = 3;
    over->Texture = krelAddTexture("legacy_tex.tga", 0, 1, tmReplace);
    const Image frame = RenderAndCapture();
    EXPECT_TRUE(PixelIs(frame, 80, 60, 0xFF0303, 0, "legacy_alpha"));
    EXPECT_EQ(GLInteger(GL_ALPHA_TEST_FUNC), GL_ALWAYS);
}

TEST_F(LegacyTexturesText, FontsComeFromAMetricsFileAndKeepTheirAtlasWhenFreed) {
    std::vector<uint8_t> widths(96, 60);
    WriteFile("legacy_font.bin", Metrics(96, 32, 127, widths));
    WriteFile("legacy_atlas.tga", TgaBytes(192, 4, White));
    PFont font = krelLoadFont("legacy_font.bin", "legacy_atlas.tga");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->WidthCount, 96);
    EXPECT_EQ(font->FirstChar, 32);
    EXPECT_EQ(font->LastChar, 127);
    EXPECT_FLOAT_EQ(font->CellWidth, 1.0f / 96);
    EXPECT_EQ(font->Widths[95], 60);
    ASSERT_NE(font->Texture, nullptr);
    EXPECT_EQ(font->Texture->Mode, tmModulate);
    EXPECT_EQ(font->Texture->Alpha, 1);
    krelFreeFont(font);
    krelFreeFont(nullptr);
    EXPECT_EQ(textures::TextureCount(), 1u);
    // An atlas that cannot be read gives a font without texture.
    PFont bare = krelLoadFont("legacy_font.bin", "legacy_missing.tga");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Texture, nullptr);
    krelFreeFont(bare);
}

TEST_F(LegacyTexturesText, MetricsThatCannotBeReadWholeGiveNoFont) {
    WriteFile("legacy_atlas.tga", TgaBytes(8, 4, White));
    const std::vector<std::vector<uint8_t>> files = {
        {},                               // empty
        {3, 0, 'A', 0},                   // short header
        Metrics(0, 32, 127, {}),          // no cells
        Metrics(4, 'A', 'D', {100, 100}), // widths cut short
    };
    for (size_t i = 0; i < files.size(); ++i) {
        WriteFile("legacy_font.bin", files[i]);
        EXPECT_EQ(krelLoadFont("legacy_font.bin", "legacy_atlas.tga"), nullptr) << i;
    }
    EXPECT_EQ(krelLoadFont("legacy_missing.bin", "legacy_atlas.tga"), nullptr);
    EXPECT_EQ(textures::TextureCount(), 0u); // and no atlas was loaded for them
}

TEST_F(LegacyTexturesText, TextDrawsCellsWithTheirAdvancesSpacingAndLineEnds) {
    PFont font = AbcFont();
    ASSERT_NE(font, nullptr);
    PTextSprite t = krelAddTextSprite("A\x01"
                                      "B\r\nC");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Length, 6);
    EXPECT_FLOAT_EQ(t->CharWidth, 0.1f);
    EXPECT_FLOAT_EQ(t->CharHeight, 1.0f);
    t->Font = font;
    t->CharWidth = 1;
    t->CharHeight = 0.75f;
    t->Spacing = 0.25f;
    Image frame = RenderAndCapture();
    // A over x 0..1, B (half an advance) over 1.25..1.75 after the spacing, a code outside the
    // font taking no room; C back at x 0 on the next line.
    EXPECT_TRUE(PixelIs(frame, 20, 15, 0xFF0000, 8, "legacy_text"));
    EXPECT_TRUE(PixelIs(frame, 45, 15, 0x000000, 0, "legacy_text"));
    EXPECT_TRUE(PixelIs(frame, 60, 15, 0x00FF00, 8, "legacy_text"));
    EXPECT_TRUE(PixelIs(frame, 75, 15, 0x000000, 0, "legacy_text"));
    EXPECT_TRUE(PixelIs(frame, 20, 45, 0x0000FF, 8, "legacy_text"));
    // Without the carriage return the second line goes on where the first ended.
    krelSetTextToSprite("A\nC", t);
    frame = RenderAndCapture();
    EXPECT_TRUE(PixelIs(frame, 20, 45, 0x000000, 0, "legacy_text_lf"));
    EXPECT_TRUE(PixelIs(frame, 70, 45, 0x0000FF, 8, "legacy_text_lf"));
    // Only Length characters are drawn.
    t->Length = 1;
    frame = RenderAndCapture();
    EXPECT_TRUE(PixelIs(frame, 70, 45, 0x000000, 0, "legacy_text_length"));
    krelFreeFont(font);
}

TEST_F(LegacyTexturesText, SetTextReplacesTheEngineCopyAndLeavesTheApplicationsBuffer) {
    PTextSprite t = krelAddTextSprite("abc");
    char* first = t->Text;
    krelSetTextToSprite("xyz", t); // same length, still a new copy
    EXPECT_STREQ(t->Text, "xyz");
    EXPECT_EQ(t->Length, 3);
    EXPECT_NE(t->Text, first);
    krelSetTextToSprite(nullptr, t);
    EXPECT_EQ(t->Text, nullptr);
    EXPECT_EQ(t->Length, 0);
    // A buffer of the application's own is neither freed nor written by the engine.
    char own[] = "own text";
    t->Text = own;
    t->Length = 8;
    krelSetTextToSprite("replaced", t);
    EXPECT_STREQ(own, "own text");
    t->Text = own;
    krelDeleteTextSprite(t);
    EXPECT_EQ(krelAddTextSprite(nullptr)->Length, 0);
    krelClearTextSprites();
}

TEST_F(LegacyTexturesText, BlinkAlternatesOnTheOutPortsFrameDelta) {
    PFont font = AbcFont();
    PTextSprite t = krelAddTextSprite("A");
    t->Font = font;
    t->CharWidth = 1;
    t->BlinkTime = 500;
    t->BlinkR = 0; // blinks between red and black
    krelRender();
    std::vector<bool> lit;
    for (int i = 0; i < 12; ++i) {
        AdvanceTicks(120);
        lit.push_back(RenderAndCapture().At(20, 15) != 0);
    }
    // About 500 ms of the text colour, then about 500 ms of the blink colour, and again.
    const std::vector<bool> expected = {true,  true,  true,  true,  true, false,
                                        false, false, false, false, true, true};
    EXPECT_EQ(lit, expected);
    krelFreeFont(font);
}
