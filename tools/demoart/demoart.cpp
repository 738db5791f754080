// demoart: draws the images of the demo programs and writes them as TGA files.
//
//   demoart smoke OUTPUT.tga    smoke sheet: 8 frames of 128 x 128 side by side (1024 x 128)
//   demoart slider OUTPUT.tga   slider strip: frame in the left half, bar in the right (256 x 32)
//   demoart bulb OUTPUT.tga     light bulb on a transparent ground (96 x 160)
//   demoart bricks OUTPUT.bmp   brick wall that tiles seamlessly, 24-bit BMP (128 x 128)
//
// The images are computed from integer hashes with +, -, *, / only (no library maths, no
// clock, no random device), so every build writes the same bytes.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// An RGBA image, row 0 at the top.
struct Canvas {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {}
    Rgba& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Writes an uncompressed 32-bit TGA (type 2, origin bottom left, 8 alpha bits).
bool WriteTga(const std::string& path, Canvas& canvas) {
    uint8_t header[18] = {};
    header[2] = 2;
    header[12] = uint8_t(canvas.width);
    header[13] = uint8_t(canvas.width >> 8);
    header[14] = uint8_t(canvas.height);
    header[15] = uint8_t(canvas.height >> 8);
    header[16] = 32;
    header[17] = 8;
    std::vector<uint8_t> bytes(header, header + sizeof header);
    for (int y = canvas.height - 1; y >= 0; --y) {
        for (int x = 0; x < canvas.width; ++x) {
            const Rgba& p = canvas.At(x, y);
            bytes.insert(bytes.end(), {p.b, p.g, p.r, p.a});
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return (std::fclose(f) == 0) && written;
}

// Writes an uncompressed 24-bit BMP (rows bottom up, each padded to 4 bytes); alpha is dropped.
bool WriteBmp(const std::string& path, Canvas& canvas) {
    const uint32_t row = (uint32_t(canvas.width) * 3 + 3) / 4 * 4;
    const uint32_t data = row * uint32_t(canvas.height);
    std::vector<uint8_t> bytes(54 + data, 0);
    const auto put32 = [&bytes](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54 + data);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(canvas.width));
    put32(22, uint32_t(canvas.height));
    bytes[26] = 1;  // planes
    bytes[28] = 24; // bits per pixel
    put32(34, data);
    for (int y = 0; y < canvas.height; ++y) {
        uint8_t* out = &bytes[54 + size_t(row) * size_t(canvas.height - 1 - y)];
        for (int x = 0; x < canvas.width; ++x) {
            const Rgba& p = canvas.At(x, y);
            out[x * 3] = p.b;
            out[x * 3 + 1] = p.g;
            out[x * 3 + 2] = p.r;
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return (std::fclose(f) == 0) && written;
}

uint8_t Byte(float v) {
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    return uint8_t(v + 0.5f);
}

float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// 0 below edge0, 1 above edge1, a smooth cubic step between.
float SmoothStep(float edge0, float edge1, float v) {
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// ---- Smoke -------------------------------------------------------------------------------------

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float Unit(uint32_t h) {
    return float(h >> 8) * (1.0f / 16777216.0f);
}

// Value noise in [0, 1): random values on an integer lattice, blended with a smooth step.
float ValueNoise(float x, float y, uint32_t seed) {
    const int xi = int(x), yi = int(y); // coordinates stay positive
    const float fx = SmoothStep(0, 1, x - float(xi)), fy = SmoothStep(0, 1, y - float(yi));
    const auto v = [&](int i, int j) {
        return Unit(Hash(uint32_t(xi + i), uint32_t(yi + j), seed));
    };
    return Lerp(Lerp(v(0, 0), v(1, 0), fx), Lerp(v(0, 1), v(1, 1), fx), fy);
}

// Four octaves of value noise, in [0, 1).
float Turbulence(float x, float y, uint32_t seed) {
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * ValueNoise(x, y, seed + uint32_t(octave) * 101u);
        total += amplitude;
        x *= 2;
        y *= 2;
        amplitude *= 0.5f;
    }
    return sum / total;
}

// One soft, noisy puff in the square cell at (left, 0). The alpha falls to 0 before the cell's
// border, so a particle's quad shows no edge, and spreads over the whole range: an alpha-test
// threshold anywhere from 0 to 1 cuts a different share of the puff away.
void DrawPuff(Canvas& canvas, int left, int size, uint32_t seed) {
    struct Blob {
        float x, y, radius, weight;
    };
    constexpr int kBlobs = 7;
    Blob blobs[kBlobs];
    uint32_t draw = 0;
    const auto next = [&] { return Unit(Hash(draw++, 7, seed)); };
    for (Blob& b : blobs) {
        b.x = 0.5f + (next() - 0.5f) * 0.34f;
        b.y = 0.5f + (next() - 0.5f) * 0.34f;
        b.radius = 0.18f + next() * 0.14f;
        b.weight = 0.45f + next() * 0.4f;
    }
    const float offsetX = 1 + next() * 64, offsetY = 1 + next() * 64;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            float density = 0;
            for (const Blob& b : blobs) {
                const float d2 =
                    ((u - b.x) * (u - b.x) + (v - b.y) * (v - b.y)) / (b.radius * b.radius);
                if (d2 < 1) density += b.weight * (1 - d2) * (1 - d2);
            }
            const float r2 = ((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 4;
            const float envelope = 1 - SmoothStep(0.3f, 0.92f, r2);
            const float wisps = Turbulence(offsetX + u * 5, offsetY + v * 5, seed);
            const float shade = Turbulence(offsetY + u * 3, offsetX + v * 3, seed ^ 0x5A5A5A5Au);
            const float alpha = Clamp01(density * envelope * (1 + 3 * (wisps - 0.5f)));
            const float grey = 205 + 260 * (shade - 0.5f);
            canvas.At(left + x, y) = {Byte(grey), Byte(grey), Byte(grey + 6), Byte(alpha * 250)};
        }
    }
}

Canvas Smoke() {
    constexpr int kFrame = 128, kFrames = 8;
    Canvas canvas(kFrame * kFrames, kFrame);
    for (int f = 0; f < kFrames; ++f)
        DrawPuff(canvas, f * kFrame, kFrame, 0x51E0u + uint32_t(f) * 977u);
    return canvas;
}

// ---- Slider --------------------------------------------------------------------------------

// True when (x, y) lies inside a w x h rectangle at (0, 0) with corners rounded by radius r.
bool InRoundedRect(int x, int y, int w, int h, int r) {
    const int cx = x < r ? r : (x >= w - r ? w - 1 - r : x);
    const int cy = y < r ? r : (y >= h - r ? h - 1 - r : y);
    const int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

// The slider strip. Left half: a frame around a transparent window, drawn over the bar; its
// window spans the track of a slider whose track is 85 % of its width. Right half: the bar,
// stretched along the track as the value grows, green at the low end to red at the high end.
// Every texel is fully opaque or fully transparent, so the alpha test that the slider itself
// sets never eats into the slider.
Canvas Slider() {
    constexpr int kWidth = 256, kHeight = 32, kHalf = kWidth / 2;
    constexpr int kWindowLeft = 10, kWindowRight = 118, kWindowTop = 8, kWindowBottom = 22;
    Canvas canvas(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const float t = float(y) / float(kHeight - 1);
        for (int x = 0; x < kHalf; ++x) {
            if (!InRoundedRect(x, y, kHalf, kHeight, 6)) continue; // transparent corner
            const bool inWindow =
                x >= kWindowLeft && x < kWindowRight && y >= kWindowTop && y < kWindowBottom;
            if (inWindow) continue;
            const bool windowRim = x >= kWindowLeft - 1 && x <= kWindowRight &&
                                   y >= kWindowTop - 1 && y <= kWindowBottom;
            const bool outline = !InRoundedRect(x - 1, y - 1, kHalf - 2, kHeight - 2, 5) ||
                                 x == 0 || y == 0 || x == kHalf - 1 || y == kHeight - 1;
            const bool tick = y >= kWindowBottom + 2 && y <= kWindowBottom + 4 &&
                              (x - kWindowLeft) % 27 == 0 && x <= kWindowRight;
            Rgba c{Byte(Lerp(92, 40, t)), Byte(Lerp(104, 46, t)), Byte(Lerp(124, 58, t)), 255};
            if (y == 1 || y == 2) c = {150, 162, 182, 255}; // highlight along the top
            if (tick) c = {170, 180, 196, 255};             // quarter marks under the track
            if (windowRim) c = {14, 16, 22, 255};           // dark lip around the window
            if (windowRim && y == kWindowBottom) c = {120, 132, 150, 255}; // lit lower lip
            if (outline) c = {10, 12, 16, 255};
            canvas.At(x, y) = c;
        }
        // The bar: a lit middle band over a gradient along the track.
        const float band = 1 - (2 * t - 1) * (2 * t - 1);
        const float light = 0.55f + 0.45f * band + (y >= 9 && y <= 11 ? 0.2f : 0);
        for (int x = kHalf; x < kWidth; ++x) {
            const float u = (float(x - kHalf) + 0.5f) / float(kHalf);
            const float r = u < 0.5f ? Lerp(60, 235, u * 2) : 235;
            const float g = u < 0.5f ? 205 : Lerp(205, 70, u * 2 - 1);
            canvas.At(x, y) = {Byte(r * light), Byte(g * light), Byte(50 * light), 255};
        }
    }
    return canvas;
}

// ---- Light bulb ------------------------------------------------------------------------------

// What one point (x, y) of the bulb image shows, in pixels of a 96 x 160 image: a round glass
// globe with a neck, a filament on two supports inside, a screw base with its grooves and a
// dark contact at the bottom. Alpha 0 outside the bulb.
Rgba BulbPoint(float x, float y) {
    constexpr float kCx = 48, kCy = 56, kR = 44;
    const float dx = x - kCx, dy = y - kCy;
    const float d2 = (dx * dx + dy * dy) / (kR * kR);
    // The neck narrows from the globe down to the base.
    const float neckT = (y - 78) / 34;
    const float neckHalf = Lerp(30, 18, Clamp01(neckT));
    const bool glass =
        d2 < 1 || (y >= 78 && y < 112 && (x - kCx) * (x - kCx) < neckHalf * neckHalf);
    if (glass) {
        // Filament: a flat zig-zag between two supports, glowing orange.
        const float fy = 58 + ((int(x) / 4) % 2 == 0 ? -3.0f : 3.0f) * ((x - 34) / 28);
        const bool filament = x > 34 && x < 62 && y > fy - 1.2f && y < fy + 1.2f;
        const bool support = (x > 33 && x < 35.5f && y > 56 && y < 104) ||
                             (x > 60.5f && x < 63 && y > 56 && y < 104);
        if (filament) return {255, 170, 40, 255};
        if (support) return {110, 100, 90, 235};
        // Warm glass, lit from the top left, darker and more opaque towards its rim.
        const float hx = x - 32, hy = y - 34;
        const float highlight = 1 - Clamp01((hx * hx + hy * hy) / 160);
        const float rim = Clamp01(d2);
        const float r = Lerp(255, 235, rim), g = Lerp(246, 205, rim), b = Lerp(196, 130, rim);
        return {Byte(r + (255 - r) * highlight), Byte(g + (255 - g) * highlight),
                Byte(b + (255 - b) * highlight), Byte(Lerp(200, 245, rim) + 55 * highlight)};
    }
    // Screw base: a metal cylinder with slanted grooves.
    if (y >= 112 && y < 146 && (x - kCx) * (x - kCx) < 18.5f * 18.5f) {
        const float u = (x - kCx) / 18.5f;
        const float shine = 1 - u * u;
        const float groove = float((int(y + u * 3) - 112) % 7);
        const float metal = 95 + 120 * shine - (groove < 2 ? 45 : 0);
        return {Byte(metal), Byte(metal), Byte(metal + 8), 255};
    }
    // Contact: a dark cap narrowing to the bottom.
    const float tipHalf = Lerp(13, 6, Clamp01((y - 146) / 10));
    if (y >= 146 && y < 156 && (x - kCx) * (x - kCx) < tipHalf * tipHalf) return {40, 36, 34, 255};
    return {0, 0, 0, 0};
}

// The bulb, 4 x 4 samples a pixel for smooth edges (colours averaged by their alpha).
Canvas Bulb() {
    constexpr int kWidth = 96, kHeight = 160, kSamples = 4;
    Canvas canvas(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Rgba p = BulbPoint(float(x) + (float(sx) + 0.5f) / kSamples,
                                             float(y) + (float(sy) + 0.5f) / kSamples);
                    r += float(p.r) * float(p.a);
                    g += float(p.g) * float(p.a);
                    b += float(p.b) * float(p.a);
                    a += float(p.a);
                }
            }
            if (a > 0) canvas.At(x, y) = {Byte(r / a), Byte(g / a), Byte(b / a), Byte(a / 16)};
        }
    }
    return canvas;
}

// ---- Brick wall -------------------------------------------------------------------------------

// Rows of 32 x 16 bricks in a running bond with 2-pixel mortar joints. Every brick has its own
// shade of red-brown, every texel a little grain; the wall tiles seamlessly (4 bricks a row,
// 8 rows, every other row shifted by half a brick).
Canvas Bricks() {
    constexpr int kSize = 128, kBrickW = 32, kBrickH = 16, kJoint = 2;
    Canvas canvas(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        const int row = y / kBrickH;
        const int shift = row % 2 == 0 ? 0 : kBrickW / 2;
        for (int x = 0; x < kSize; ++x) {
            const int bx = (x + shift) % kSize;
            const int column = bx / kBrickW;
            const int inX = bx % kBrickW, inY = y % kBrickH;
            const float grain = Unit(Hash(uint32_t(x), uint32_t(y), 0xB41Cu)) - 0.5f;
            if (inX < kJoint || inY < kJoint) {
                const float m = 150 + 30 * grain;
                canvas.At(x, y) = {Byte(m + 8), Byte(m + 4), Byte(m - 6), 255};
                continue;
            }
            const float tone = Unit(Hash(uint32_t(column), uint32_t(row), 0xB41Du));
            const float speck = Unit(Hash(uint32_t(x), uint32_t(y), 0xB41Eu)) > 0.93f ? -28 : 0;
            // A lighter upper edge and a darker lower one give the bricks some relief.
            const float relief = inY == kJoint ? 18 : (inY == kBrickH - 1 ? -22 : 0);
            const float base = 120 + 50 * tone + 26 * grain + speck + relief;
            canvas.At(x, y) = {Byte(base + 40), Byte(base * 0.45f), Byte(base * 0.32f), 255};
        }
    }
    return canvas;
}

int Usage() {
    std::fprintf(stderr, "usage: demoart smoke|slider|bulb OUTPUT.tga\n"
                         "       demoart bricks OUTPUT.bmp\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    const std::string image = argv[1];
    Canvas canvas(0, 0);
    if (image == "smoke")
        canvas = Smoke();
    else if (image == "slider")
        canvas = Slider();
    else if (image == "bulb")
        canvas = Bulb();
    else if (image == "bricks")
        canvas = Bricks();
    else
        return Usage();
    const bool written = image == "bricks" ? WriteBmp(argv[2], canvas) : WriteTga(argv[2], canvas);
    if (!written) {
        std::fprintf(stderr, "demoart: cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
