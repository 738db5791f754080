// S3TC (DXT1, DXT3, DXT5) block encoding for texture chunks, through libsquish's cluster fit.
// Colours of DXT3 and DXT5 blocks are weighted by alpha and fitted only to the pixels whose
// alpha decodes above 0, as DXT1 with alpha fits only its opaque pixels: what is never seen
// costs the visible pixels nothing. (krel_bench_dxt compares it with the encoder it replaced.)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace krelpak {

enum class BlockFormat {
    DXT1,      // opaque colour; three-colour blocks never use the transparent entry
    DXT1Alpha, // colour with one-bit alpha: pixels with alpha below 128 become transparent
    DXT3,      // colour with explicit 4-bit alpha
    DXT5,      // colour with interpolated 8-bit alpha
};

// Bytes per 4x4 block of a format (8 or 16).
size_t BlockBytes(BlockFormat format);

// One 4x4 block of an image: its 16 pixels as RGBA bytes, row by row (zero outside the image),
// and a bit per pixel that lies inside the image (bit k for pixel k).
struct SourceBlock {
    std::array<uint8_t, 64> rgba{};
    int inside = 0;
};
// The blocks of width x height RGBA pixels, block rows first: `encode` writes each block's
// BlockBytes(format) bytes at `out`. Returns all the blocks.
std::vector<uint8_t>
EncodeEachBlock(const uint8_t* rgba, uint32_t width, uint32_t height, BlockFormat format,
                const std::function<void(const SourceBlock&, uint8_t* out)>& encode);

// Encodes width x height RGBA pixels (4 bytes each, rows in the order the blocks are stored)
// into ceil(width/4) * ceil(height/4) blocks, block rows first. Pixels outside the image in
// edge blocks are ignored. Returns the blocks; empty for an empty image.
std::vector<uint8_t> EncodeBlocks(const uint8_t* rgba, uint32_t width, uint32_t height,
                                  BlockFormat format);

} // namespace krelpak
