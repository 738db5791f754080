// S3TC block decoders. The arithmetic is fixed so that decoded pixels are exact: colour fields
// are widened by a plain left shift (no replication of the high bits), the interpolated colours
// and alphas use integer division with the rounding terms below.
#include "engine/resources/dxt.h"

#include <cstring>

namespace krel::dxt {
namespace {

using Block = uint8_t[16][4]; // 16 pixels, blue green red alpha

// Put together byte by byte, so neither the host's byte order nor the alignment of `p` matters.
uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    // Widened before shifting, since a top byte of 128 or more would overflow a signed int at <<
    // 24.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The four colours of an 8-byte colour block, each blue green red alpha, written to `out`.
// `allowThreeColour`: DXT1 switches to three colours plus transparent black when c0 <= c1.
void DecodeColours(const uint8_t* block, bool allowThreeColour, Block& out) {
    const uint16_t c0 = U16(block);
    const uint16_t c1 = U16(block + 2);
    const RGB565 s0 = SplitRGB565(c0);
    const RGB565 s1 = SplitRGB565(c1);
    uint8_t table[4][4];
    // The shifts fill 8 bits from fields of 5, 6 and 5 bits, so full white becomes 248, 252, 248
    // and not 255.
    table[0][0] = uint8_t(s0.low << 3);
    table[0][1] = uint8_t(s0.mid << 2);
    table[0][2] = uint8_t(s0.high << 3);
    table[0][3] = 255;
    table[1][0] = uint8_t(s1.low << 3);
    table[1][1] = uint8_t(s1.mid << 2);
    table[1][2] = uint8_t(s1.high << 3);
    table[1][3] = 255;
    // The raw 16-bit values are compared, not the widened channels, and equal colours take this
    // branch too. DXT3 and DXT5 pass false and get four opaque colours in either order.
    if (allowThreeColour && c0 <= c1) {
        for (int ch = 0; ch < 3; ++ch) {
            // Nothing is lost in the halving, because the widened values are multiples of 8, or of
            // 4 for green.
            table[2][ch] = uint8_t((table[0][ch] + table[1][ch]) / 2);
            table[3][ch] = 0;
        }
        table[2][3] = 255;
        table[3][3] = 0;
    } else {
        for (int ch = 0; ch < 3; ++ch) {
            // The + 1 rounds to the nearest value: from 248 and 0 the two steps are 497 / 3 = 165
            // and 249 / 3 = 83.
            table[2][ch] = uint8_t((2 * table[0][ch] + table[1][ch] + 1) / 3);
            table[3][ch] = uint8_t((table[0][ch] + 2 * table[1][ch] + 1) / 3);
        }
        table[2][3] = 255;
        table[3][3] = 255;
    }
    // Pixel 0 has the lowest two bits and the pixels follow row by row; a first index byte of 0xE4
    // gives the first row entries 0, 1, 2, 3.
    const uint32_t indices = U32(block + 4);
    for (int k = 0; k < 16; ++k)
        std::memcpy(out[k], table[(indices >> (2 * k)) & 3], 4);
}

void DecodeBlockDXT1(const uint8_t* block, Block& out) {
    DecodeColours(block, true, out);
}

void DecodeBlockDXT3(const uint8_t* block, Block& out) {
    // Has to run before the alpha loop, since it writes alpha 255 to all 16 pixels. The colour
    // block is the second half of the 16 bytes.
    DecodeColours(block + 8, false, out);
    for (int row = 0; row < 4; ++row) {
        // One word per row, leftmost pixel in the low four bits. Times 17 spreads 0..15 evenly
        // over 0..255, so 8 becomes 136.
        const uint16_t word = U16(block + 2 * row);
        for (int col = 0; col < 4; ++col)
            out[row * 4 + col][3] = uint8_t(((word >> (4 * col)) & 15) * 17);
    }
}

void DecodeBlockDXT5(const uint8_t* block, Block& out) {
    // Colours first, as in DecodeBlockDXT3, because the alphas below replace the 255 written here.
    DecodeColours(block + 8, false, out);
    const int a0 = block[0];
    const int a1 = block[1];
    uint8_t table[8];
    table[0] = uint8_t(a0);
    table[1] = uint8_t(a1);
    // The order of the end values picks the table. With a0 = 255 and a1 = 0 there are six steps
    // between them, from 1533 / 7 = 219 down to 258 / 7 = 36.
    if (a0 > a1) {
        for (int i = 2; i <= 7; ++i)
            table[i] = uint8_t(((8 - i) * a0 + (i - 1) * a1 + 3) / 7);
    } else {
        // Only four steps here, which leaves entries 6 and 7 for exact 0 and 255. Equal end values
        // come this way too; a0 = 0 and a1 = 255 give entry 2 as 257 / 5 = 51.
        for (int i = 2; i <= 5; ++i)
            table[i] = uint8_t(((6 - i) * a0 + (i - 1) * a1 + 2) / 5);
        table[6] = 0;
        table[7] = 255;
    }
    // Two groups of three bytes, each a 24-bit number with the indices of two pixel rows.
    for (int half = 0; half < 2; ++half) {
        const uint8_t* p = block + 2 + 3 * half;
        const uint32_t bits = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        for (int i = 0; i < 8; ++i)
            out[half * 8 + i][3] = table[(bits >> (3 * i)) & 7];
    }
}

// `blockBytes` has to match what DecodeBlock reads, 8 bytes for DXT1 and 16 for the others,
// because `source` advances by it.
template <void (*DecodeBlock)(const uint8_t*, Block&)>
bool DecodeImage(const uint8_t* source, size_t sourceSize, uint8_t* dest, size_t destSize,
                 int32_t width, int32_t height, size_t blockBytes) {
    // A width or height of zero is accepted: nothing is written and the result is true, provided
    // both pointers are set.
    if (!source || !dest || width < 0 || height < 0) return false;
    const uint64_t w = uint64_t(width);
    const uint64_t h = uint64_t(height);
    // Both sizes are checked before the first write, so a refused image leaves `dest` untouched.
    // Surplus source bytes are ignored.
    if (BlockDataSize(uint32_t(width), uint32_t(height), blockBytes) > sourceSize) return false;
    if (w * h > destSize / 4) return false;

    // Rounded up, so a width of 5 takes two blocks across.
    const uint64_t blocksAcross = (w + 3) / 4;
    const uint64_t blocksDown = (h + 3) / 4;
    Block pixels;
    for (uint64_t by = 0; by < blocksDown; ++by) {
        for (uint64_t bx = 0; bx < blocksAcross; ++bx) {
            // Edge blocks are decoded whole into `pixels`; the breaks below drop the rows and
            // columns outside the image.
            DecodeBlock(source, pixels);
            source += blockBytes;
            for (uint64_t row = 0; row < 4; ++row) {
                const uint64_t y = by * 4 + row;
                if (y >= h) break;
                for (uint64_t col = 0; col < 4; ++col) {
                    const uint64_t x = bx * 4 + col;
                    if (x >= w) break;
                    // Rows are packed with no padding, w * 4 bytes each, in the order the blocks
                    // are stored.
                    std::memcpy(dest + (y * w + x) * 4, pixels[row * 4 + col], 4);
                }
            }
        }
    }
    return true;
}

} // namespace

// Fields are returned unwidened: 0xF800 gives low 0, mid 0, high 31.
RGB565 SplitRGB565(uint16_t colour) {
    return RGB565{uint8_t(colour & 0x1F), uint8_t((colour >> 5) & 0x3F),
                  uint8_t((colour >> 11) & 0x1F)};
}

uint64_t BlockDataSize(uint32_t width, uint32_t height, size_t blockBytes) {
    // Widened before the + 3, which could wrap in 32 bits. A 5 by 5 image with 8-byte blocks needs
    // 2 * 2 * 8 = 32 bytes. The sizes DecodeImage passes give at most 2^29 blocks each way, so the
    // product fits.
    return ((uint64_t(width) + 3) / 4) * ((uint64_t(height) + 3) / 4) * blockBytes;
}

bool DecodeDXT1(const uint8_t* source, size_t sourceSize, uint8_t* dest, size_t destSize,
                int32_t width, int32_t height) {
    // Alpha comes out as 0 or 255 only, since DXT1 has no alpha block.
    return DecodeImage<DecodeBlockDXT1>(source, sourceSize, dest, destSize, width, height,
                                        kDXT1BlockBytes);
}

bool DecodeDXT3(const uint8_t* source, size_t sourceSize, uint8_t* dest, size_t destSize,
                int32_t width, int32_t height) {
    return DecodeImage<DecodeBlockDXT3>(source, sourceSize, dest, destSize, width, height,
                                        kDXT35BlockBytes);
}

bool DecodeDXT5(const uint8_t* source, size_t sourceSize, uint8_t* dest, size_t destSize,
                int32_t width, int32_t height) {
    // Shares DecodeDXT3's block size and colour decoding; only the alpha half is read differently.
    return DecodeImage<DecodeBlockDXT5>(source, sourceSize, dest, destSize, width, height,
                                        kDXT35BlockBytes);
}

} // namespace krel::dxt
