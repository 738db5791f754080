// S3TC (DXT1, DXT3, DXT5) block encoder for texture chunks. It fits each 4x4 block against the
// engine's own decoding arithmetic (fields widened by a shift, no bit replication), so what the
// engine decodes on the CPU is what the encoder measured.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Encodes width x height RGBA pixels (4 bytes each, rows in the order the blocks are stored)
// into ceil(width/4) * ceil(height/4) blocks, block rows first. Pixels outside the image in
// edge blocks are ignored. Returns the blocks; empty for an empty image.
std::vector<uint8_t> EncodeBlocks(const uint8_t* rgba, uint32_t width, uint32_t height,
                                  BlockFormat format);

} // namespace krelpak
