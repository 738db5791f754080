// Helpers of the sprite tests: a running engine on a 160 x 120 window (40 pixels per world
// unit in the default 4 x 3 world window), solid-colour records and small textures.
#pragma once

#include "harness.h"

#include "engine/frame/frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace sprites_scene {

constexpr int kPixelsPerUnit = 40;

// Starts the engine on the test clock and marks it running, so krelRender draws frame by frame.
inline void StartScene() {
    krel::testing::StartEngine(optNoLog, nullptr, 160, 120);
    krelSetClearColor(0, 0, 0);
}

inline void StopScene() {
    krelDestroy();
    krel::testing::UseRealClock();
}

// Pixel colour (0xRRGGBB) at a world point of the main out port.
inline uint32_t ColourAt(const krel::testing::Image& image, float wx, float wy) {
    return image.At(int(wx * kPixelsPerUnit), int(wy * kPixelsPerUnit));
}

// A world point and the colour (0xRRGGBB) expected there.
struct Probe {
    float x, y;
    uint32_t rgb;
};
// Expects the colours at world points of one frame drawn at `pixelsPerUnit` pixels per world
// unit; a failing frame is saved as <name>.png.
inline void ExpectColours(const krel::testing::Image& frame, std::initializer_list<Probe> probes,
                          const char* name, int pixelsPerUnit = kPixelsPerUnit) {
    for (const Probe& p : probes)
        EXPECT_TRUE(krel::testing::PixelIs(frame, int(p.x * pixelsPerUnit),
                                           int(p.y * pixelsPerUnit), p.rgb, 3, name))
            << name << " at world (" << p.x << ", " << p.y << ")";
}

// An extended sprite filling a world rectangle with one opaque colour (0xRRGGBB).
inline PSpriteEx Solid(float x, float y, float w, float h, uint32_t rgb, uint8_t layer) {
    PSpriteEx s = krelAddSpriteEx(x, y, layer);
    s->Width = w;
    s->Height = h;
    s->Color = krelColor(float((rgb >> 16) & 0xFF) / 255, float((rgb >> 8) & 0xFF) / 255,
                         float(rgb & 0xFF) / 255, 1);
    return s;
}

// An opaque texture of columns x rows cells of cellSize texels each, one colour per cell;
// `cells` lists the colours (0xRRGGBB) row by row from the top row of the image down (the top
// row is stored last, at t = 1). Nearest filtering, modulated by the drawing colour.
inline PTexture CellTexture(int columns, int rows, const std::vector<uint32_t>& cells,
                            int cellSize = 4) {
    const int w = columns * cellSize, h = rows * cellSize;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const int rowFromTop = rows - 1 - y / cellSize;
        for (int x = 0; x < w; ++x) {
            const uint32_t c = cells[size_t(rowFromTop * columns + x / cellSize)];
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
            p[3] = 255;
        }
    }
    return krelAddDirectTexture(px.data(), uint32_t(px.size()), uint32_t(w), uint32_t(h), 32,
                                tfNearest, tmModulate, tcqNone, 0);
}

} // namespace sprites_scene
