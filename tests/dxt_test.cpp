// Software S3TC decoding: palette arithmetic, alpha tables, the block walk with partial edge
// blocks, and refusal of buffers that are too small.
#include "engine/resources/dxt.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

using namespace krel::dxt;

namespace {

using Pixel = std::array<uint8_t, 4>; // blue, green, red, alpha
using Decoder = bool (*)(const uint8_t*, size_t, uint8_t*, size_t, int32_t, int32_t);

void PutColourBlock(uint8_t* b, uint16_t c0, uint16_t c1, uint32_t indices) {
    b[0] = uint8_t(c0);
    b[1] = uint8_t(c0 >> 8);
    b[2] = uint8_t(c1);
    b[3] = uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i)
        b[4 + i] = uint8_t(indices >> (8 * i));
}

Pixel At(const std::vector<uint8_t>& image, int width, int x, int y) {
    const size_t i = (size_t(y) * width + x) * 4;
    return {image[i], image[i + 1], image[i + 2], image[i + 3]};
}

// Index word in which pixel k takes colour k mod 4.
constexpr uint32_t kIndexByColumn = 0xE4E4E4E4;

TEST(DXT1, PaletteOfFourAndThreeColourBlocks) {
    struct Case {
        const char* what;
        uint16_t c0, c1;
        std::array<Pixel, 4> colours;
    };
    const Case cases[] = {
        {"white over black: fields widened by shifts alone",
         0xFFFF,
         0x0000,
         {{{248, 252, 248, 255}, {0, 0, 0, 255}, {165, 168, 165, 255}, {83, 84, 83, 255}}}},
        {"red 248 over black: thirds rounded",
         0xF800,
         0x0000,
         {{{0, 0, 248, 255}, {0, 0, 0, 255}, {0, 0, 165, 255}, {0, 0, 83, 255}}}},
        {"equal endpoints: three colours and transparent black",
         0x07E0,
         0x07E0,
         {{{0, 252, 0, 255}, {0, 252, 0, 255}, {0, 252, 0, 255}, {0, 0, 0, 0}}}},
        {"c0 below c1: midpoint and transparent black",
         0x001F,
         0xF800,
         {{{248, 0, 0, 255}, {0, 0, 248, 255}, {124, 0, 124, 255}, {0, 0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t block[8];
        PutColourBlock(block, c.c0, c.c1, kIndexByColumn);
        std::vector<uint8_t> out(4 * 4 * 4);
        ASSERT_TRUE(DecodeDXT1(block, sizeof block, out.data(), out.size(), 4, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(At(out, 4, x, y), c.colours[x]) << "pixel " << x << "," << y;
    }
}

TEST(DXT3, FourBitAlphaByRowAndColumnOverFourColourPalette) {
    uint8_t block[16] = {};
    // Row 0: columns 15, 8, 0, 1 (lowest nibble first); row 3: column 2 is 15.
    block[0] = 0x8F;
    block[1] = 0x10;
    block[7] = 0x0F;
    // c0 < c1 would mean three colours in DXT1; DXT3 always decodes four, so index 3 is a
    // colour and not transparent black.
    PutColourBlock(block + 8, 0x0000, 0xFFFF, 0xFFFFFFFF);
    std::vector<uint8_t> out(64);
    ASSERT_TRUE(DecodeDXT3(block, sizeof block, out.data(), out.size(), 4, 4));
    const uint8_t alpha[4][4] = {{255, 136, 0, 17}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 255, 0}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const Pixel p = At(out, 4, x, y);
            EXPECT_EQ(p[3], alpha[y][x]) << x << "," << y;
            EXPECT_EQ((Pixel{p[0], p[1], p[2], 0}), (Pixel{165, 168, 165, 0})) << x << "," << y;
        }
    }
}

TEST(DXT5, AlphaTablesAndIndexLayout) {
    struct Case {
        uint8_t a0, a1;
        std::array<uint8_t, 8> table;
    };
    const Case cases[] = {
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {90, 90, {90, 90, 90, 90, 90, 90, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "a0=" << int(c.a0) << " a1=" << int(c.a1));
        uint8_t block[16] = {c.a0, c.a1};
        // Each 24-bit group holds the indices 0..7 of two pixel rows, lowest bits first.
        for (int half = 0; half < 2; ++half) {
            block[2 + 3 * half] = 0x88;
            block[3 + 3 * half] = 0xC6;
            block[4 + 3 * half] = 0xFA;
        }
        PutColourBlock(block + 8, 0x0000, 0xFFFF, 0);
        std::vector<uint8_t> out(64);
        ASSERT_TRUE(DecodeDXT5(block, sizeof block, out.data(), out.size(), 4, 4));
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(out[k * 4 + 3], c.table[k % 8]) << "pixel " << k;
        // Colour 0 of a four-colour palette whose c0 is black.
        EXPECT_EQ(At(out, 4, 0, 0), (Pixel{0, 0, 0, c.table[0]}));
    }
}

// Blocks of one solid colour each (blue field = block number), with alpha varying by block for
// the formats that carry it, so that the source of every output pixel is visible.
enum class Kind { DXT1, DXT3, DXT5 };
std::vector<uint8_t> SolidBlocks(int blocks, Kind kind) {
    const size_t blockBytes = kind == Kind::DXT1 ? 8 : 16;
    std::vector<uint8_t> data(blocks * blockBytes, 0);
    for (int b = 0; b < blocks; ++b) {
        uint8_t* p = data.data() + b * blockBytes;
        if (kind == Kind::DXT3) {
            for (int i = 0; i < 8; ++i) // alpha nibble b+1 everywhere
                p[i] = uint8_t((b + 1) * 0x11);
        } else if (kind == Kind::DXT5) {
            p[0] = p[1] = uint8_t(10 * (b + 1)); // indices stay 0
        }
        // c0 > c1 so that DXT1 stays in four-colour mode; index 0 everywhere.
        PutColourBlock(p + blockBytes - 8, uint16_t(0x8000 | (b + 1)), 0x0000, 0);
    }
    return data;
}

TEST(DXTBlockWalk, PartialBlocksWriteOnlyInsidePixels) {
    struct Format {
        const char* name;
        Decoder decode;
        Kind kind;
    };
    const Format formats[] = {{"DXT1", DecodeDXT1, Kind::DXT1},
                              {"DXT3", DecodeDXT3, Kind::DXT3},
                              {"DXT5", DecodeDXT5, Kind::DXT5}};
    const std::pair<int, int> sizes[] = {{2, 2}, {6, 4}, {5, 5}, {4, 1}, {1, 7}, {8, 8}};
    for (const Format& f : formats) {
        for (auto [w, h] : sizes) {
            SCOPED_TRACE(testing::Message() << f.name << " " << w << "x" << h);
            const int across = (w + 3) / 4, down = (h + 3) / 4;
            const auto blocks = SolidBlocks(across * down, f.kind);
            const size_t imageBytes = size_t(w) * h * 4;
            std::vector<uint8_t> out(imageBytes + 64, 0xAB); // guard bytes after the image
            ASSERT_TRUE(f.decode(blocks.data(), blocks.size(), out.data(), imageBytes, w, h));
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int b = (y / 4) * across + x / 4;
                    const Pixel p = At(out, w, x, y);
                    ASSERT_EQ(p[0], (b + 1) << 3) << "pixel " << x << "," << y;
                    const int alpha = f.kind == Kind::DXT1   ? 255
                                      : f.kind == Kind::DXT3 ? (b + 1) * 17
                                                             : 10 * (b + 1);
                    ASSERT_EQ(p[3], alpha) << "pixel " << x << "," << y;
                }
            }
            for (size_t i = imageBytes; i < out.size(); ++i)
                ASSERT_EQ(out[i], 0xAB) << "written past the image at byte " << i;
        }
    }
}

TEST(DXTBlockWalk, RefusesBuffersThatDoNotFit) {
    const auto blocks = SolidBlocks(4, Kind::DXT5); // 64 bytes: 8x8 in DXT3/5, 16x8 in DXT1
    struct Case {
        const char* what;
        Decoder decode;
        bool nilSource, nilDest;
        size_t sourceSize, destSize;
        int32_t w, h;
    };
    const Case cases[] = {
        {"nil source", DecodeDXT1, true, false, 64, 256, 8, 8},
        {"nil destination", DecodeDXT5, false, true, 64, 256, 8, 8},
        {"negative width", DecodeDXT3, false, false, 64, 256, -4, 4},
        {"negative height", DecodeDXT1, false, false, 64, 256, 4, -1},
        {"source one byte short", DecodeDXT5, false, false, 63, 256, 8, 8},
        {"source short of a partial block", DecodeDXT1, false, false, 16, 256, 9, 4},
        {"destination one byte short", DecodeDXT3, false, false, 64, 255, 8, 8},
        {"huge image", DecodeDXT1, false, false, 64, 256, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out(256, 0xAB);
        EXPECT_FALSE(c.decode(c.nilSource ? nullptr : blocks.data(), c.sourceSize,
                              c.nilDest ? nullptr : out.data(), c.destSize, c.w, c.h));
        EXPECT_EQ(out, std::vector<uint8_t>(256, 0xAB));
    }
    // An empty image needs no blocks and writes nothing.
    std::vector<uint8_t> out(4, 0xAB);
    EXPECT_TRUE(DecodeDXT1(blocks.data(), 0, out.data(), 0, 0, 5));
    EXPECT_EQ(out, std::vector<uint8_t>(4, 0xAB));
}

} // namespace
