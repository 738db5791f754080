// PNG files built byte by byte for the tests: any colour type and depth, a palette and its
// transparency (tRNS), interlacing, and damaged files.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pngtest {

enum ColourType : uint8_t { Grey = 0, RGB = 2, Palette = 3, GreyAlpha = 4, RGBA = 6 };

struct Png {
    uint32_t width = 1, height = 1;
    ColourType colour = RGBA;
    uint8_t depth = 8;
    bool interlaced = false;                // Adam7: `rows` then holds the passes' filtered rows
    std::vector<uint8_t> palette;           // PLTE: R G B per entry
    std::vector<uint8_t> transparency;      // tRNS as stored, written when not empty
    std::vector<std::vector<uint8_t>> rows; // top row first, packed as stored, without filter byte

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::vector<uint8_t> header;
        Put32(header, width);
        Put32(header, height);
        header.insert(header.end(), {depth, uint8_t(colour), 0, 0, uint8_t(interlaced ? 1 : 0)});
        Chunk(out, "IHDR", header);
        if (!palette.empty()) Chunk(out, "PLTE", palette);
        if (!transparency.empty()) Chunk(out, "tRNS", transparency);
        std::vector<uint8_t> raw;
        for (const auto& row : rows) {
            raw.push_back(0); // filter type None
            raw.insert(raw.end(), row.begin(), row.end());
        }
        uLongf size = compressBound(uLong(raw.size()));
        std::vector<uint8_t> packed(size);
        compress(packed.data(), &size, raw.data(), uLong(raw.size()));
        packed.resize(size);
        Chunk(out, "IDAT", packed);
        Chunk(out, "IEND", {});
        return out;
    }

    static void Put32(std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 3; i >= 0; --i)
            out.push_back(uint8_t(v >> (8 * i)));
    }
    static void Chunk(std::vector<uint8_t>& out, const char* type,
                      const std::vector<uint8_t>& data) {
        Put32(out, uint32_t(data.size()));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        Put32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
    }
};

// A 4 x 2 palette image with transparency, and the RGBA pixels it stands for (top row first):
// entry 0 transparent red, 1 opaque green, 2 half-transparent blue, 3 white without a tRNS
// entry (opaque).
inline Png PalettePng(uint8_t depth = 8) {
    Png p;
    p.width = 4;
    p.height = 2;
    p.colour = Palette;
    p.depth = depth;
    p.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    p.transparency = {0, 255, 128};
    if (depth == 8)
        p.rows = {{0, 1, 2, 3}, {3, 2, 1, 0}};
    else // 4 bits: two indices a byte
        p.rows = {{0x01, 0x23}, {0x32, 0x10}};
    return p;
}
inline std::vector<uint8_t> PaletteRgba() {
    return {255, 0,   0,   0,   0, 255, 0,   255, 0, 0,   255, 128, 255, 255, 255, 255,
            255, 255, 255, 255, 0, 0,   255, 128, 0, 255, 0,   255, 255, 0,   0,   0};
}

} // namespace pngtest
