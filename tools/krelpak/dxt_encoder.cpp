// S3TC block encoding through libsquish (cluster fit; DXT3 and DXT5 colours weighted by alpha).
#include "tools/krelpak/dxt_encoder.h"

#include <squish.h>

#include <array>
#include <cstring>

namespace krelpak {
namespace {

// Encodes one block of 16 RGBA pixels; `inside` has a bit per pixel that lies in the image.
void EncodeBlock(const std::array<uint8_t, 64>& px, int inside, BlockFormat format, uint8_t* out) {
    constexpr int kFit = squish::kColourClusterFit;
    switch (format) {
    case BlockFormat::DXT1: {
        // Opaque: no pixel may take the transparent entry.
        std::array<uint8_t, 64> opaque = px;
        for (int k = 0; k < 16; ++k)
            opaque[size_t(k) * 4 + 3] = 255;
        squish::CompressMasked(opaque.data(), inside, out, squish::kDxt1 | kFit);
        return;
    }
    case BlockFormat::DXT1Alpha:
        // Pixels with alpha below 128 take the transparent entry.
        squish::CompressMasked(px.data(), inside, out, squish::kDxt1 | kFit);
        return;
    case BlockFormat::DXT3:
    case BlockFormat::DXT5: {
        const int kind = format == BlockFormat::DXT3 ? squish::kDxt3 : squish::kDxt5;
        const int flags = kind | kFit | squish::kWeightColourByAlpha;
        // Alpha from every pixel inside the image; colours only from the pixels whose alpha
        // decodes above 0 (the others are never seen).
        squish::CompressMasked(px.data(), inside, out, flags);
        std::array<uint8_t, 64> decoded{};
        squish::Decompress(decoded.data(), out, kind);
        int visible = 0;
        for (int k = 0; k < 16; ++k)
            if ((inside >> k & 1) && decoded[size_t(k) * 4 + 3] != 0) visible |= 1 << k;
        if (visible == inside) return;
        if (visible == 0) {
            std::memset(out + 8, 0, 8); // nothing is seen: black
            return;
        }
        uint8_t block[16];
        squish::CompressMasked(px.data(), visible, block, flags);
        std::memcpy(out + 8, block + 8, 8);
        return;
    }
    }
}

} // namespace

size_t BlockBytes(BlockFormat format) {
    return format == BlockFormat::DXT1 || format == BlockFormat::DXT1Alpha ? 8 : 16;
}

std::vector<uint8_t>
EncodeEachBlock(const uint8_t* rgba, uint32_t width, uint32_t height, BlockFormat format,
                const std::function<void(const SourceBlock&, uint8_t* out)>& encode) {
    const size_t across = (size_t(width) + 3) / 4;
    const size_t down = (size_t(height) + 3) / 4;
    const size_t blockBytes = BlockBytes(format);
    std::vector<uint8_t> out(across * down * blockBytes);
    uint8_t* dst = out.data();
    for (size_t by = 0; by < down; ++by) {
        for (size_t bx = 0; bx < across; ++bx, dst += blockBytes) {
            SourceBlock block;
            for (int k = 0; k < 16; ++k) {
                const size_t x = bx * 4 + size_t(k % 4), y = by * 4 + size_t(k / 4);
                if (x >= width || y >= height) continue;
                std::memcpy(&block.rgba[size_t(k) * 4], rgba + (y * width + x) * 4, 4);
                block.inside |= 1 << k;
            }
            encode(block, dst);
        }
    }
    return out;
}

std::vector<uint8_t> EncodeBlocks(const uint8_t* rgba, uint32_t width, uint32_t height,
                                  BlockFormat format) {
    return EncodeEachBlock(rgba, width, height, format,
                           [format](const SourceBlock& b, uint8_t* out) {
                               EncodeBlock(b.rgba, b.inside, format, out);
                           });
}

} // namespace krelpak
