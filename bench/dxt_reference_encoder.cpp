// Reference S3TC block encoder. Colour endpoints come from the principal axis of the block's
// colours, refined by a least-squares fit to the chosen indices; every candidate is scored with the
// exact palette the engine decodes, and the best one is kept.
#include "bench/dxt_reference_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace krelpak::reference {
namespace {

struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
    bool inside = false; // inside the image
};
using BlockPixels = std::array<Pixel, 16>;

struct Colour {
    int r = 0, g = 0, b = 0;
};

// A 5:6:5 colour and its expansion as the engine decodes it (plain shifts).
uint16_t Pack565(int r5, int g6, int b5) {
    return uint16_t((r5 << 11) | (g6 << 5) | b5);
}
Colour Expand565(uint16_t c) {
    return Colour{((c >> 11) & 31) << 3, ((c >> 5) & 63) << 2, (c & 31) << 3};
}
uint16_t Quantise(double r, double g, double b) {
    auto q = [](double v, int step, int max) {
        return std::clamp(int(std::lround(v / step)), 0, max);
    };
    return Pack565(q(r, 8, 31), q(g, 4, 63), q(b, 8, 31));
}

// The four palette entries of a colour block; in three-colour mode entry 3 is transparent.
std::array<Colour, 4> Palette(uint16_t c0, uint16_t c1, bool fourColour) {
    std::array<Colour, 4> p;
    p[0] = Expand565(c0);
    p[1] = Expand565(c1);
    if (fourColour) {
        p[2] = {(2 * p[0].r + p[1].r + 1) / 3, (2 * p[0].g + p[1].g + 1) / 3,
                (2 * p[0].b + p[1].b + 1) / 3};
        p[3] = {(p[0].r + 2 * p[1].r + 1) / 3, (p[0].g + 2 * p[1].g + 1) / 3,
                (p[0].b + 2 * p[1].b + 1) / 3};
    } else {
        p[2] = {(p[0].r + p[1].r) / 2, (p[0].g + p[1].g) / 2, (p[0].b + p[1].b) / 2};
        p[3] = {0, 0, 0};
    }
    return p;
}

int Distance(const Pixel& p, const Colour& c) {
    const int dr = p.r - c.r, dg = p.g - c.g, db = p.b - c.b;
    return dr * dr + dg * dg + db * db;
}

struct ColourBlock {
    uint16_t c0 = 0, c1 = 0;
    uint32_t indices = 0;
    long error = std::numeric_limits<long>::max();
};

// Scores endpoints (c0, c1) as stored, in the mode the decoder will pick for them.
// `transparent` marks the pixels that must take the transparent entry (three-colour mode only);
// only the pixels in `use` count towards the error.
ColourBlock Score(const BlockPixels& px, const std::array<bool, 16>& transparent,
                  const std::array<bool, 16>& use, uint16_t c0, uint16_t c1, bool fourColour) {
    const auto palette = Palette(c0, c1, fourColour);
    const int entries = fourColour ? 4 : 3;
    ColourBlock out;
    out.c0 = c0;
    out.c1 = c1;
    out.error = 0;
    for (int k = 0; k < 16; ++k) {
        if (!px[k].inside) continue;
        int best = 0;
        if (transparent[k]) {
            best = 3;
        } else {
            int bestError = std::numeric_limits<int>::max();
            for (int i = 0; i < entries; ++i) {
                const int e = Distance(px[k], palette[i]);
                if (e < bestError) {
                    bestError = e;
                    best = i;
                }
            }
            if (use[k]) out.error += bestError;
        }
        out.indices |= uint32_t(best) << (2 * k);
    }
    return out;
}

// Endpoints along the principal axis of the pixels in `use`: the extremes of their projection.
void PrincipalEndpoints(const BlockPixels& px, const std::array<bool, 16>& use, double e0[3],
                        double e1[3]) {
    double mean[3] = {0, 0, 0};
    int n = 0;
    for (int k = 0; k < 16; ++k) {
        if (!use[k]) continue;
        mean[0] += px[k].r;
        mean[1] += px[k].g;
        mean[2] += px[k].b;
        ++n;
    }
    for (double& m : mean)
        m /= std::max(n, 1);
    double cov[3][3] = {};
    for (int k = 0; k < 16; ++k) {
        if (!use[k]) continue;
        const double d[3] = {px[k].r - mean[0], px[k].g - mean[1], px[k].b - mean[2]};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                cov[i][j] += d[i] * d[j];
    }
    // The iteration starts from the covariance's largest column: a fixed start such as the grey
    // axis can be orthogonal to the spread (half red, half blue) and would find no axis at all.
    double axis[3] = {1, 1, 1};
    double bestLength = 0;
    for (int j = 0; j < 3; ++j) {
        const double length = cov[0][j] * cov[0][j] + cov[1][j] * cov[1][j] + cov[2][j] * cov[2][j];
        if (length > bestLength) {
            bestLength = length;
            for (int i = 0; i < 3; ++i)
                axis[i] = cov[i][j];
        }
    }
    for (int iter = 0; iter < 8; ++iter) {
        double next[3];
        for (int i = 0; i < 3; ++i)
            next[i] = cov[i][0] * axis[0] + cov[i][1] * axis[1] + cov[i][2] * axis[2];
        const double len = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2]);
        if (len < 1e-9) break;
        for (int i = 0; i < 3; ++i)
            axis[i] = next[i] / len;
    }
    double lo = 0, hi = 0;
    for (int k = 0; k < 16; ++k) {
        if (!use[k]) continue;
        const double t = (px[k].r - mean[0]) * axis[0] + (px[k].g - mean[1]) * axis[1] +
                         (px[k].b - mean[2]) * axis[2];
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    for (int i = 0; i < 3; ++i) {
        e0[i] = std::clamp(mean[i] + axis[i] * hi, 0.0, 255.0);
        e1[i] = std::clamp(mean[i] + axis[i] * lo, 0.0, 255.0);
    }
}

// Least-squares endpoints for the indices of `block`; false when the fit is degenerate.
bool RefineEndpoints(const BlockPixels& px, const std::array<bool, 16>& use,
                     const ColourBlock& block, bool fourColour, double e0[3], double e1[3]) {
    static constexpr double kFour[4] = {1.0, 0.0, 2.0 / 3.0, 1.0 / 3.0};
    static constexpr double kThree[4] = {1.0, 0.0, 0.5, 0.0};
    double aa = 0, ab = 0, bb = 0, ap[3] = {0, 0, 0}, bp[3] = {0, 0, 0};
    for (int k = 0; k < 16; ++k) {
        if (!use[k]) continue;
        const int index = (block.indices >> (2 * k)) & 3;
        if (!fourColour && index == 3) continue;
        const double t = fourColour ? kFour[index] : kThree[index];
        const double s = 1.0 - t;
        aa += t * t;
        ab += t * s;
        bb += s * s;
        const double p[3] = {double(px[k].r), double(px[k].g), double(px[k].b)};
        for (int i = 0; i < 3; ++i) {
            ap[i] += t * p[i];
            bp[i] += s * p[i];
        }
    }
    const double det = aa * bb - ab * ab;
    if (std::fabs(det) < 1e-6) return false;
    for (int i = 0; i < 3; ++i) {
        e0[i] = std::clamp((ap[i] * bb - bp[i] * ab) / det, 0.0, 255.0);
        e1[i] = std::clamp((bp[i] * aa - ap[i] * ab) / det, 0.0, 255.0);
    }
    return true;
}

// Encodes the colour half of a block. `dxt1`: the decoder picks three-colour mode when
// c0 <= c1 (DXT3 and DXT5 always decode four colours); `alphaBit`: DXT1 with one-bit alpha.
// `invisible` marks pixels that decode fully transparent through the block's own alpha (DXT3,
// DXT5): their colour is never seen, so they take no part in the fit.
void EncodeColour(const BlockPixels& px, bool dxt1, bool alphaBit,
                  const std::array<bool, 16>& invisible, uint8_t out[8]) {
    std::array<bool, 16> transparent{};
    std::array<bool, 16> use{};
    bool anyTransparent = false;
    for (int k = 0; k < 16; ++k) {
        transparent[k] = px[k].inside && alphaBit && px[k].a < 128;
        use[k] = px[k].inside && !transparent[k] && !invisible[k];
        anyTransparent = anyTransparent || transparent[k];
    }

    ColourBlock best;
    // Tries one pair of endpoints in every mode the format allows.
    auto tryPair = [&](const double e0[3], const double e1[3]) {
        const uint16_t a = Quantise(e0[0], e0[1], e0[2]);
        const uint16_t b = Quantise(e1[0], e1[1], e1[2]);
        const uint16_t hi = std::max(a, b), lo = std::min(a, b);
        ColourBlock c;
        if (!dxt1) {
            c = Score(px, transparent, use, a, b, true);
            if (c.error < best.error) best = c;
            return;
        }
        if (hi != lo && !anyTransparent) {
            c = Score(px, transparent, use, hi, lo, true);
            if (c.error < best.error) best = c;
        }
        c = Score(px, transparent, use, lo, hi, false);
        if (c.error < best.error) best = c;
    };

    double e0[3], e1[3];
    PrincipalEndpoints(px, use, e0, e1);
    tryPair(e0, e1);
    for (int round = 0; round < 2; ++round) {
        const ColourBlock current = best;
        const bool fourColour = !dxt1 || current.c0 > current.c1;
        if (!RefineEndpoints(px, use, current, fourColour, e0, e1)) break;
        tryPair(e0, e1);
        if (best.error == current.error) break;
    }

    out[0] = uint8_t(best.c0);
    out[1] = uint8_t(best.c0 >> 8);
    out[2] = uint8_t(best.c1);
    out[3] = uint8_t(best.c1 >> 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(best.indices >> (8 * i));
}

// The alpha encoders also mark the pixels whose alpha decodes to 0.
void EncodeAlphaDXT3(const BlockPixels& px, uint8_t out[8], std::array<bool, 16>& invisible) {
    for (int row = 0; row < 4; ++row) {
        uint16_t word = 0;
        for (int col = 0; col < 4; ++col) {
            const Pixel& p = px[row * 4 + col];
            const int v = p.inside ? std::min((p.a + 8) / 17, 15) : 0;
            invisible[row * 4 + col] = v == 0;
            word = uint16_t(word | (v << (4 * col)));
        }
        out[2 * row] = uint8_t(word);
        out[2 * row + 1] = uint8_t(word >> 8);
    }
}

std::array<int, 8> AlphaTable(int a0, int a1) {
    std::array<int, 8> t{a0, a1, 0, 0, 0, 0, 0, 0};
    if (a0 > a1) {
        for (int i = 2; i <= 7; ++i)
            t[i] = ((8 - i) * a0 + (i - 1) * a1 + 3) / 7;
    } else {
        for (int i = 2; i <= 5; ++i)
            t[i] = ((6 - i) * a0 + (i - 1) * a1 + 2) / 5;
        t[6] = 0;
        t[7] = 255;
    }
    return t;
}

// Scores alpha endpoints; fills the sixteen 3-bit indices.
long ScoreAlpha(const BlockPixels& px, int a0, int a1, std::array<int, 16>& indices) {
    const auto table = AlphaTable(a0, a1);
    long error = 0;
    for (int k = 0; k < 16; ++k) {
        indices[k] = 0;
        if (!px[k].inside) continue;
        int bestError = std::numeric_limits<int>::max();
        for (int i = 0; i < 8; ++i) {
            const int d = px[k].a - table[i];
            if (d * d < bestError) {
                bestError = d * d;
                indices[k] = i;
            }
        }
        error += bestError;
    }
    return error;
}

void EncodeAlphaDXT5(const BlockPixels& px, uint8_t out[8], std::array<bool, 16>& invisible) {
    int lo = 255, hi = 0, innerLo = 255, innerHi = 0;
    for (const Pixel& p : px) {
        if (!p.inside) continue;
        lo = std::min(lo, p.a);
        hi = std::max(hi, p.a);
        if (p.a != 0 && p.a != 255) {
            innerLo = std::min(innerLo, p.a);
            innerHi = std::max(innerHi, p.a);
        }
    }
    if (lo > hi) lo = hi = 255; // no pixel inside
    if (innerLo > innerHi) innerLo = innerHi = lo;

    std::array<int, 16> indices{}, candidate{};
    int a0 = innerLo, a1 = innerHi; // six-value table with explicit 0 and 255
    long best = ScoreAlpha(px, a0, a1, indices);
    if (hi > lo) {
        const long e = ScoreAlpha(px, hi, lo, candidate);
        if (e < best) {
            best = e;
            a0 = hi;
            a1 = lo;
            indices = candidate;
        }
    }
    const auto table = AlphaTable(a0, a1);
    for (int k = 0; k < 16; ++k)
        invisible[k] = table[size_t(indices[k])] == 0;
    out[0] = uint8_t(a0);
    out[1] = uint8_t(a1);
    for (int half = 0; half < 2; ++half) {
        uint32_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= uint32_t(indices[half * 8 + i]) << (3 * i);
        out[2 + 3 * half] = uint8_t(bits);
        out[3 + 3 * half] = uint8_t(bits >> 8);
        out[4 + 3 * half] = uint8_t(bits >> 16);
    }
}

} // namespace

std::vector<uint8_t> EncodeBlocks(const uint8_t* rgba, uint32_t width, uint32_t height,
                                  BlockFormat format) {
    return EncodeEachBlock(rgba, width, height, format,
                           [format](const SourceBlock& block, uint8_t* dst) {
                               BlockPixels px;
                               for (int k = 0; k < 16; ++k) {
                                   if (!(block.inside >> k & 1)) continue;
                                   const uint8_t* s = &block.rgba[size_t(k) * 4];
                                   px[k] = Pixel{s[0], s[1], s[2], s[3], true};
                               }
                               std::array<bool, 16> invisible{};
                               switch (format) {
                               case BlockFormat::DXT1:
                                   EncodeColour(px, true, false, invisible, dst);
                                   break;
                               case BlockFormat::DXT1Alpha:
                                   EncodeColour(px, true, true, invisible, dst);
                                   break;
                               case BlockFormat::DXT3:
                                   EncodeAlphaDXT3(px, dst, invisible);
                                   EncodeColour(px, false, false, invisible, dst + 8);
                                   break;
                               case BlockFormat::DXT5:
                                   EncodeAlphaDXT5(px, dst, invisible);
                                   EncodeColour(px, false, false, invisible, dst + 8);
                                   break;
                               }
                           });
}

} // namespace krelpak::reference
