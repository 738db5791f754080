// Texture chunks of S3TC blocks on a driver without S3TC: the blocks are decoded on the CPU and
// uploaded as 32-bit RGBA. This program hides the extension from Mesa before the engine starts.
#include "harness.h"
#include "pack_fixtures.h"

#include "engine/frame/frame.h"
#include "engine/resources/dxt.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace krel;
using namespace krel::testing;
using namespace packtest;

namespace {

// Runs before main, so before any GL context exists.
const bool g_hideS3TC =
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_EXT_texture_compression_s3tc", 1) == 0;

class PackCpuPath : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_hideS3TC);
        UseTestClock();
        ASSERT_NE(krelInit(optNoLog, nullptr, 0, 0, 64, 64, "packs", 0), 0u);
        // Only Mesa honours the override; another driver cannot show the CPU path.
        if (Frame().s3tc) GTEST_SKIP() << "the driver still offers S3TC (not Mesa?)";
    }
    void TearDown() override {
        krelClosePack(pack_);
        krelDestroy();
    }
    PPackFile OpenPack(const std::vector<uint8_t>& bytes) {
        krelClosePack(pack_);
        WriteBytes(dir_.File("cpu.pak"), bytes);
        pack_ = krelOpenPack(dir_.File("cpu.pak").c_str());
        return pack_;
    }
    ScratchDir dir_;
    PPackFile pack_ = nullptr;
};

std::vector<uint8_t> ReadLevel0(PTexture t, GLint& w, GLint& h, GLint& internal) {
    internal = TextureLevelParameter(t, GL_TEXTURE_INTERNAL_FORMAT);
    return ReadTextureLevel(t, 0, w, h);
}

// One colour block: c0 = red 248, c1 = blue 248, pixel k takes colour k mod 4.
void PutColours(uint8_t* b) {
    const uint8_t colours[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    std::copy(colours, colours + 8, b);
}

TEST_F(PackCpuPath, S3TCChunksBecomeRGBATexturesDecodedOnTheCPU) {
    struct Case {
        const char* what;
        TTextureCompressionQuality compression;
        size_t blockBytes;
        bool (*decode)(const uint8_t*, size_t, uint8_t*, size_t, int32_t, int32_t);
        uint32_t width, height;
        uint8_t firstAlpha; // alpha of pixel 0 from the alpha half of the block
    };
    const Case cases[] = {
        {"opaque DXT1", tcqRGB_DXT1, 8, dxt::DecodeDXT1, 4, 4, 255},
        {"DXT1 with alpha, partial blocks", tcqRGBA_DXT1, 8, dxt::DecodeDXT1, 6, 2, 255},
        {"DXT3", tcqRGBA_DXT3, 16, dxt::DecodeDXT3, 8, 4, 0x77},
        {"DXT5", tcqRGBA_DXT5, 16, dxt::DecodeDXT5, 4, 8, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t blocks = ((c.width + 3) / 4) * ((c.height + 3) / 4);
        std::vector<uint8_t> data(blocks * c.blockBytes, 0);
        for (size_t b = 0; b < blocks; ++b) {
            uint8_t* p = data.data() + b * c.blockBytes;
            if (c.blockBytes == 16) {
                for (int i = 0; i < 8; ++i)
                    p[i] = uint8_t(0x77 + 0x11 * (i % 2) + b);
                if (c.compression == tcqRGBA_DXT5) {
                    p[0] = 200; // a0 > a1: eight interpolated values
                    p[1] = 10;
                }
            }
            PutColours(p + c.blockBytes - 8);
        }
        if (c.compression == tcqRGBA_DXT5) data[2] = 0; // pixel 0 takes a0
        PPackFile pack = OpenPack(
            BuildPack({Chunk("t", krelpak::RawTexturePayload(c.compression, 0, c.width, c.height,
                                                             data.data(), data.size()))}));
        ASSERT_NE(pack, nullptr);
        PTexture t = krelReadTextureChunk(pack, "t", tfNearest, tmModulate, 1);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->BitsPerPixel, 32) << "the stored bits per pixel play no part";
        EXPECT_EQ(t->Width, c.width);
        EXPECT_EQ(t->Height, c.height);

        GLint w = 0, h = 0, internal = 0;
        const std::vector<uint8_t> pixels = ReadLevel0(t, w, h, internal);
        EXPECT_EQ(internal, 4) << "uploaded as four uncompressed components";
        ASSERT_EQ(w, GLint(c.width));
        ASSERT_EQ(h, GLint(c.height));

        // Red first: pixel 0 is c0 = red 248; pixels 1..3 run towards blue.
        EXPECT_EQ(pixels[0], 248);
        EXPECT_EQ(pixels[2], 0);
        EXPECT_EQ(pixels[3], c.firstAlpha);
        EXPECT_EQ(pixels[4 + 2], 248) << "pixel 1 is c1 = blue 248";
        EXPECT_EQ(pixels[8], 165);
        EXPECT_EQ(pixels[12], 83);

        std::vector<uint8_t> expected(size_t(c.width) * c.height * 4);
        ASSERT_TRUE(c.decode(data.data(), data.size(), expected.data(), expected.size(),
                             int32_t(c.width), int32_t(c.height)));
        for (size_t i = 0; i < expected.size(); i += 4)
            std::swap(expected[i], expected[i + 2]);
        EXPECT_EQ(pixels, expected);
    }
}

TEST_F(PackCpuPath, RawChunksAndDamagedBlocksOnTheSameDriver) {
    const uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const uint8_t blocks[8] = {};
    PPackFile pack = OpenPack(
        BuildPack({Chunk("raw", krelpak::RawTexturePayload(tcqNone, 24, 2, 2, rgb, 12)),
                   Chunk("short", krelpak::RawTexturePayload(tcqRGBA_DXT3, 32, 4, 4, blocks, 8))}));
    ASSERT_NE(pack, nullptr);
    PTexture t = krelReadTextureChunk(pack, "raw", tfNearest, tmModulate, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->BitsPerPixel, 24);
    // DXT3 needs 16 bytes per block: 8 are not enough, so nothing is decoded or created.
    EXPECT_EQ(krelReadTextureChunk(pack, "short", tfNearest, tmModulate, 0), nullptr);
}

} // namespace
