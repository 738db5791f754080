// Software decoding of S3TC (DXT1, DXT3, DXT5) blocks, for drivers that cannot take compressed
// textures. GL-free and allocation-free: the caller owns both buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace krel::dxt {

// The three 5/6/5 fields of a 16-bit colour: bits 0-4, bits 5-10, bits 11-15.
struct RGB565 {
    uint8_t low;  // bits 0-4 (blue)
    uint8_t mid;  // bits 5-10 (green)
    uint8_t high; // bits 11-15 (red)
};
RGB565 SplitRGB565(uint16_t colour);

// Bytes per 4x4 block: 8 for DXT1, 16 for DXT3 and DXT5.
constexpr size_t kDXT1BlockBytes = 8;
constexpr size_t kDXT35BlockBytes = 16;

// Bytes of the blocks that cover width x height pixels with blocks of `blockBytes`:
// ceil(width/4) * ceil(height/4) * blockBytes. Exact in 64 bits for every 32-bit size.
uint64_t BlockDataSize(uint32_t width, uint32_t height, size_t blockBytes);

// Each decoder turns the blocks of a width x height image (block rows first, left to right) into
// width x height pixels of 4 bytes in the order blue, green, red, alpha, rows in block order.
// Partial blocks at the right edge and in the last rows write only the pixels inside the image.
// Returns false and writes nothing when a pointer is nil, a size is negative, `sourceSize` is
// smaller than the blocks that cover the image or `destSize` smaller than width * height * 4.
bool DecodeDXT1(const uint8_t* source, size_t sourceSize, uint8_t* dest, size_t destSize,
                int32_t width, int32_t height);
bool DecodeDXT3(const uint8_t* source, size_t sourceSize, uint8_t* dest, size_t destSize,
                int32_t width, int32_t height);
bool DecodeDXT5(const uint8_t* source, size_t sourceSize, uint8_t* dest, size_t destSize,
                int32_t width, int32_t height);

} // namespace krel::dxt
