// The texture table: record fields and table order, uploads read back from GL, the filter and
// environment rules, texture state on apply / unapply, and driver-compressed uploads.
#include "harness.h"

#include "engine/frame/frame.h"
#include "engine/resources/textures.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <vector>

using namespace krel;
using namespace krel::testing;

namespace {

// Both sides of the window, also passed to DrawTexturedCentre, so the two must agree.
constexpr int kSize = 64;

// Each test runs in an engine of its own, created by SetUp and destroyed by TearDown. The tests
// that compare whole table contents rely on the table being empty when they begin.
class Textures : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock();
        // A fatal failure here makes GoogleTest skip the test body, so no test issues GL calls
        // after a failed start. TearDown still runs in that case.
        ASSERT_NE(krelInit(optNoLog, nullptr, 0, 0, kSize, kSize, "textures", 0), 0u);
    }
    void TearDown() override { krelDestroy(); }
};

// A 2 x 2 red texture (larger than 1 x 1, so that a mipmapped filter needs more levels).
PTexture AddRed(TTextureFilter filter = tfNearest, TTextureMode mode = tmModulate,
                uint8_t alpha = 0) {
    // Four RGBA pixels of 4 bytes each, which gives the byte count of 16 passed below.
    const uint8_t red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    return krelAddDirectTexture(red, 16, 2, 2, 32, filter, mode, tcqNone, alpha);
}

TEST_F(Textures, DeletionMovesTheLastEntryIntoTheFreedSlot) {
    std::vector<PTexture> t;
    for (int i = 0; i < 5; ++i)
        t.push_back(AddRed());
    EXPECT_EQ(textures::Table(), t);

    // The GL name is copied out first, so that the check after the delete need not read the
    // deleted record.
    const GLuint deleted = t[1]->GLTexture;
    krelDeleteTexture(t[1]);
    EXPECT_FALSE(glIsTexture(deleted));
    // The last entry, t[4], takes index 1, while t[2] and t[3] keep their places. Table order is
    // therefore not creation order once something has been deleted. Only pointers are compared, so
    // t[1] is not dereferenced.
    EXPECT_EQ(textures::Table(), (std::vector<PTexture>{t[0], t[4], t[2], t[3]}));
    krelDeleteTexture(t[3]); // the last slot: nothing moves
    EXPECT_EQ(textures::Table(), (std::vector<PTexture>{t[0], t[4], t[2]}));

    // Pointers that are not in the table are ignored.
    TTexture foreign{};
    krelDeleteTexture(&foreign);
    krelDeleteTexture(nullptr);
    EXPECT_EQ(textures::Table().size(), 3u);

    // Collected before the clear for the same reason: afterwards the records can no longer be
    // asked for their names.
    std::vector<GLuint> names;
    for (PTexture p : textures::Table())
        names.push_back(p->GLTexture);
    krelClearTextures();
    EXPECT_TRUE(textures::Table().empty());
    for (GLuint n : names)
        EXPECT_FALSE(glIsTexture(n));
    krelClearTextures(); // empty table: nothing happens
    EXPECT_TRUE(textures::Table().empty());
}

TEST_F(Textures, DirectUploadKeepsTheCallersRowsAndFormat) {
    // 24 bits: rows of 9 bytes, which GL's default 4-byte row alignment would skew.
    const std::vector<uint8_t> rgb = {1,  2,  3,  4,  5,  6,  7,  8,  9,
                                      10, 11, 12, 13, 14, 15, 16, 17, 18};
    // Rows of 8 bytes fit a 4-byte alignment anyway, so only the 24-bit case can reveal a skew:
    // its second row would be read from byte 12 instead of byte 9, giving 13 where 10 belongs.
    const std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Case {
        const std::vector<uint8_t>* pixels;
        uint32_t w, h;
        uint8_t bpp;
        GLint alphaBits;
    } cases[] = {{&rgb, 3, 2, 24, 0}, {&rgba, 2, 2, 32, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bpp));
        std::vector<uint8_t> buffer = *c.pixels;
        // The byte count is 0, yet the whole image is expected back, so the size of raw pixels has
        // to follow from width, height and depth.
        PTexture t = krelAddDirectTexture(buffer.data(), 0, c.w, c.h, c.bpp, tfMMNearest, tmBlend,
                                          tcqNone, 1);
        ASSERT_NE(t, nullptr);
        buffer.assign(buffer.size(), 0xEE); // the caller's buffer is not kept
        EXPECT_EQ(t->Pixels, nullptr);
        EXPECT_EQ(t->Width, c.w);
        EXPECT_EQ(t->Height, c.h);
        EXPECT_EQ(t->BitsPerPixel, c.bpp);
        EXPECT_EQ(t->Alpha, 1);
        EXPECT_EQ(t->Filter, tfMMNearest);
        EXPECT_EQ(t->Mode, tmBlend);
        EXPECT_EQ(t->ILImage, 0u);
        EXPECT_NE(t->GLTexture, 0u);
        EXPECT_GT(TextureLevelParameter(t, GL_TEXTURE_RED_SIZE), 0);
        EXPECT_EQ(TextureLevelParameter(t, GL_TEXTURE_ALPHA_SIZE), c.alphaBits);

        GLint w = 0, h = 0;
        const std::vector<uint8_t> got = ReadTextureLevel(t, 0, w, h);
        // These two must be fatal, since the loop below indexes the read-back by the case's own
        // size.
        ASSERT_EQ(w, GLint(c.w));
        ASSERT_EQ(h, GLint(c.h));
        // Bytes per source pixel, while the read-back has four channels for each pixel. With 24
        // bits, pixel 3 compares source bytes 9 to 11 (values 10, 11, 12) with got[12] to got[14],
        // and got[15] must be 255, the alpha GL supplies when none is stored.
        const unsigned n = c.bpp / 8;
        for (size_t px = 0; px < c.w * c.h; ++px)
            for (unsigned ch = 0; ch < 4; ++ch)
                EXPECT_EQ(got[px * 4 + ch], ch < n ? (*c.pixels)[px * n + ch] : 255)
                    << "pixel " << px << " channel " << ch;
    }
}

TEST_F(Textures, FilterRuleSetsMagnificationAndMinification) {
    const struct {
        TTextureFilter filter;
        // GL has mipmapped filters for minification only, so each mipmapped kind shares its
        // magnification filter with the plain kind.
        GLint mag, min;
    } cases[] = {{tfLinear, GL_LINEAR, GL_LINEAR},
                 {tfNearest, GL_NEAREST, GL_NEAREST},
                 {tfMMLinear, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
                 {tfMMNearest, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST}};
    for (const auto& c : cases) {
        PTexture t = AddRed(c.filter);
        GLint mag = 0, min = 0, wrap = 0;
        // The parameter queries read whichever texture is bound, so the new one has to be bound
        // first.
        glBindTexture(GL_TEXTURE_2D, t->GLTexture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(mag, c.mag) << int(c.filter);
        EXPECT_EQ(min, c.min) << int(c.filter);
        EXPECT_EQ(wrap, GL_REPEAT) << "other parameters keep their defaults";
    }
}

TEST_F(Textures, ApplyEnablesAndUnApplyDisables) {
    // Neither mode is GL's default, GL_MODULATE, so the mode checks below fail if an apply leaves
    // the environment alone.
    PTexture withAlpha = AddRed(tfNearest, tmReplace, 1);
    PTexture plain = AddRed(tfNearest, tmDecal, 0);
    auto binding = [] {
        GLint b = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &b);
        return GLuint(b);
    };
    auto envMode = [] {
        GLint m = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &m);
        return m;
    };

    // Start from a known state, texturing off and nothing bound, so that any effect of the null
    // apply would show.
    krelUnApplyTexture();
    glBindTexture(GL_TEXTURE_2D, 0);
    krelApplyTexture(nullptr); // changes nothing
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(binding(), 0u);

    krelApplyTexture(withAlpha);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(binding(), withAlpha->GLTexture);
    EXPECT_EQ(envMode(), GL_REPLACE);

    // A texture without Alpha does not switch blending or the alpha test off again.
    krelApplyTexture(plain);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(binding(), plain->GLTexture);
    EXPECT_EQ(envMode(), GL_DECAL);

    krelUnApplyTexture();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(binding(), plain->GLTexture) << "unapplying unbinds nothing";

    // Indexed by the mode's number, so the order has to match the values from tmDecal to
    // tmReplace.
    const GLint modes[] = {GL_DECAL, GL_MODULATE, GL_BLEND, GL_REPLACE};
    for (uint8_t m = tmDecal; m <= tmReplace; ++m) {
        plain->Mode = m; // the mode is read at each apply
        krelApplyTexture(plain);
        EXPECT_EQ(envMode(), modes[m]);
    }
    krelUnApplyTexture();
}

// Only level 0 is uploaded, and a 2 x 2 texture also needs a 1 x 1 level for a mipmapped filter.
// GL treats such an incomplete texture as if texturing were off, so white appears instead of red.
TEST_F(Textures, MipmappedFilterWithoutLevelsDrawsUntextured) {
    const struct {
        TTextureFilter filter;
        uint32_t colour;
    } cases[] = {{tfLinear, 0xFF0000},
                 {tfNearest, 0xFF0000},
                 {tfMMLinear, 0xFFFFFF},
                 {tfMMNearest, 0xFFFFFF}};
    for (const auto& c : cases)
        EXPECT_EQ(DrawTexturedCentre(AddRed(c.filter), kSize), c.colour)
            << "filter " << int(c.filter);
}

// One DXT1 block: c0 = pure red, c1 = pure blue, every index 0 (red) except pixel 15 (blue).
const uint8_t kDxt1Block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x40};

TEST_F(Textures, CompressedDataGoesToTheDriverWithItsByteCount) {
    if (!Frame().textureCompression || !Frame().s3tc) GTEST_SKIP() << "driver without S3TC";
    PTexture t =
        krelAddDirectTexture(kDxt1Block, 8, 4, 4, 24, tfNearest, tmModulate, tcqRGB_DXT1, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TextureLevelParameter(t, GL_TEXTURE_COMPRESSED), GL_TRUE);
    // The stored format is still DXT1, so the driver kept the blocks instead of unpacking them
    // into plain pixels.
    EXPECT_EQ(TextureLevelParameter(t, GL_TEXTURE_INTERNAL_FORMAT),
              GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    EXPECT_EQ(TextureLevelParameter(t, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), 8);
    GLint w = 0, h = 0;
    const std::vector<uint8_t> got = ReadTextureLevel(t, 0, w, h);
    // The read-back has 4 bytes a pixel, red at offset 0 and blue at offset 2, so pixel 15 starts
    // at byte 60.
    EXPECT_EQ(got[0], 255); // pixel 0: red
    EXPECT_EQ(got[2], 0);
    EXPECT_EQ(got[15 * 4 + 0], 0); // pixel 15: blue
    EXPECT_EQ(got[15 * 4 + 2], 255);

    // DXT5: 16-byte blocks, two for an 8 x 4 image; a 6 x 6 image needs four (edges round up).
    std::vector<uint8_t> dxt5(64, 0);
    EXPECT_NE(
        krelAddDirectTexture(dxt5.data(), 32, 8, 4, 32, tfLinear, tmModulate, tcqRGBA_DXT5, 1),
        nullptr);
    // DXT3 blocks also take 16 bytes. Six pixels round up to two blocks each way: 2 x 2 x 16 = 64
    // bytes.
    EXPECT_NE(
        krelAddDirectTexture(dxt5.data(), 64, 6, 6, 32, tfLinear, tmModulate, tcqRGBA_DXT3, 1),
        nullptr);

    // Bytes beyond the blocks are not part of the image: the texture still gets its level.
    std::vector<uint8_t> padded(kDxt1Block, kDxt1Block + 8);
    // One 8-byte block followed by 16 filler bytes. GL rejects a compressed upload whose byte
    // count does not match the image exactly, so the count handed on has to be 8, not 24.
    padded.resize(24, 0xEE);
    PTexture extra =
        krelAddDirectTexture(padded.data(), 24, 4, 4, 24, tfNearest, tmModulate, tcqRGB_DXT1, 0);
    ASSERT_NE(extra, nullptr);
    // A level that was never defined would report width 0.
    EXPECT_EQ(TextureLevelParameter(extra, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(TextureLevelParameter(extra, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), 8);
}

TEST_F(Textures, CompressedDataThatCannotBeTakenCreatesNothing) {
    const size_t before = textures::Table().size();
    std::vector<uint8_t> blocks(64, 0);
    const bool driver = Frame().textureCompression && Frame().s3tc;
    if (driver) {
        // Fewer bytes than the blocks of the image need, an unknown kind, no data.
        EXPECT_EQ(
            krelAddDirectTexture(blocks.data(), 7, 4, 4, 24, tfLinear, tmModulate, tcqRGB_DXT1, 0),
            nullptr);
        // 5 x 5 pixels need 2 x 2 blocks of 16 bytes, 64 in all, so 63 is one byte short.
        EXPECT_EQ(krelAddDirectTexture(blocks.data(), 63, 5, 5, 32, tfLinear, tmModulate,
                                       tcqRGBA_DXT5, 0),
                  nullptr);
        // There are more than enough bytes for 4 x 4 pixels, so only the unknown kind can be the
        // reason for refusal.
        EXPECT_EQ(krelAddDirectTexture(blocks.data(), 64, 4, 4, 32, tfLinear, tmModulate, 5, 0),
                  nullptr);
        EXPECT_EQ(krelAddDirectTexture(nullptr, 8, 4, 4, 24, tfLinear, tmModulate, tcqRGB_DXT1, 0),
                  nullptr);
    }
    // Blocks are never read as raw pixels when the driver cannot take them.
    const bool s3tc = Frame().s3tc;
    // Imitates a driver without S3TC, so this part runs on every machine. Data and byte count are
    // right for one block, which leaves the flag as the only reason to refuse.
    Frame().s3tc = false;
    EXPECT_EQ(
        krelAddDirectTexture(blocks.data(), 8, 4, 4, 24, tfLinear, tmModulate, tcqRGB_DXT1, 0),
        nullptr);
    // The real value goes back before the test ends. The check above is non-fatal, so this line is
    // reached even when it fails.
    Frame().s3tc = s3tc;
    // A refused upload must not leave a half-made record in the table either.
    EXPECT_EQ(textures::Table().size(), before);
}

} // namespace
