// Compares S3TC encoders for krelpak: error against the source image and time, per format, over
// a set of images (built-in ones, plus any .bmp / .tga files named on the command line). The
// error is measured twice: decoded with the engine's own decoders (the CPU path for drivers
// without S3TC) and with the standard decoding that drivers use (5- and 6-bit fields widened by
// bit replication). Colour errors count each pixel by its alpha, since what is transparent is
// not seen. Not a test: figures to choose the encoder by.
// Usage: krel_bench_dxt [image.bmp|image.tga ...]
#include "bench/dxt_reference_encoder.h"
#include "engine/resources/dxt.h"
#include "engine/resources/image_readers.h"
#include "tools/krelpak/dxt_encoder.h"

#include <squish.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using krelpak::BlockFormat;
using Encoder =
    std::function<std::vector<uint8_t>(const uint8_t*, uint32_t, uint32_t, BlockFormat)>;

struct Image {
    std::string name;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// ---- Built-in images -------------------------------------------------------------------------

Image Make(const std::string& name, uint32_t w, uint32_t h,
           const std::function<void(uint32_t, uint32_t, uint8_t*)>& pixel) {
    Image img{name, w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            pixel(x, y, &img.rgba[(size_t(y) * w + x) * 4]);
    return img;
}

uint8_t Clamp(double v) {
    return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

std::vector<Image> BuiltInImages() {
    std::vector<Image> images;
    constexpr uint32_t n = 256;
    images.push_back(Make("gradient", n, n, [](uint32_t x, uint32_t y, uint8_t* p) {
        p[0] = uint8_t(x);
        p[1] = uint8_t(y);
        p[2] = uint8_t(255 - (x + y) / 2);
        p[3] = 255;
    }));
    images.push_back(Make("plasma", n, n, [](uint32_t x, uint32_t y, uint8_t* p) {
        const double v = std::sin(x / 9.0) + std::sin(y / 13.0) + std::sin((x + y) / 17.0);
        p[0] = Clamp(128 + 120 * std::sin(v * 1.7));
        p[1] = Clamp(128 + 120 * std::sin(v * 2.3 + 2));
        p[2] = Clamp(128 + 120 * std::sin(v * 2.9 + 4));
        p[3] = 255;
    }));
    images.push_back(Make("hue edges", n, n, [](uint32_t x, uint32_t y, uint8_t* p) {
        // Stripes of two saturated hues of equal brightness whose borders cross the blocks: a
        // block holds two colours that differ in hue only.
        static const uint8_t pairs[3][2][3] = {{{255, 0, 0}, {0, 0, 255}},
                                               {{0, 200, 0}, {200, 0, 200}},
                                               {{230, 200, 0}, {0, 60, 255}}};
        const uint8_t* c = pairs[(y / 4) % 3][((x + 2) / 4) % 2];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
        p[3] = 255;
    }));
    std::mt19937 random(1);
    images.push_back(Make("noise", n, n, [&random](uint32_t, uint32_t, uint8_t* p) {
        const uint32_t r = random();
        p[0] = uint8_t(r);
        p[1] = uint8_t(r >> 8);
        p[2] = uint8_t(r >> 16);
        p[3] = 255;
    }));
    images.push_back(Make("sprites", n, n, [](uint32_t x, uint32_t y, uint8_t* p) {
        // Shaded balls with soft edges on a transparent ground whose colour is garbage.
        const double cx = double(x % 64) - 31.5, cy = double(y % 64) - 31.5;
        const double d = std::sqrt(cx * cx + cy * cy);
        const double alpha = std::fmin(1.0, std::fmax(0.0, (26 - d) / 3));
        if (alpha <= 0) {
            p[0] = 0;
            p[1] = 255;
            p[2] = 255;
            p[3] = 0;
            return;
        }
        const double light = 0.4 + 0.6 * std::fmax(0.0, 1 - std::hypot(cx + 8, cy + 8) / 30);
        p[0] = Clamp(230 * light);
        p[1] = Clamp(((x / 64 + y / 64) % 2 ? 160 : 60) * light);
        p[2] = Clamp(40 * light);
        p[3] = Clamp(255 * alpha);
    }));
    return images;
}

bool LoadFile(const std::string& path, Image& out) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    krel::images::DecodedImage decoded;
    const bool tga = path.size() > 4 && path.substr(path.size() - 4) == ".tga";
    const bool ok = tga ? krel::images::DecodeTGA(bytes.data(), bytes.size(), decoded)
                        : krel::images::DecodeBMP(bytes.data(), bytes.size(), decoded);
    if (!ok) return false;
    out.name = path.substr(path.find_last_of('/') + 1);
    out.width = decoded.width;
    out.height = decoded.height;
    const size_t pixels = size_t(out.width) * out.height;
    const unsigned bpp = decoded.bitsPerPixel / 8;
    out.rgba.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        for (unsigned c = 0; c < 3; ++c)
            out.rgba[i * 4 + c] = decoded.pixels[i * bpp + c];
        out.rgba[i * 4 + 3] = bpp == 4 ? decoded.pixels[i * bpp + 3] : 255;
    }
    return true;
}

// ---- Measuring -------------------------------------------------------------------------------

// The source as the format is meant to hold it: opaque for DXT1.
std::vector<uint8_t> SourceFor(const Image& img, BlockFormat format) {
    std::vector<uint8_t> s = img.rgba;
    if (format == BlockFormat::DXT1)
        for (size_t i = 3; i < s.size(); i += 4)
            s[i] = 255;
    return s;
}

// Decoded RGBA by the engine's decoders.
std::vector<uint8_t> DecodeEngine(const std::vector<uint8_t>& blocks, const Image& img,
                                  BlockFormat format) {
    std::vector<uint8_t> out(size_t(img.width) * img.height * 4);
    const auto decode = format == BlockFormat::DXT3   ? krel::dxt::DecodeDXT3
                        : format == BlockFormat::DXT5 ? krel::dxt::DecodeDXT5
                                                      : krel::dxt::DecodeDXT1;
    decode(blocks.data(), blocks.size(), out.data(), out.size(), int32_t(img.width),
           int32_t(img.height));
    for (size_t i = 0; i < out.size(); i += 4)
        std::swap(out[i], out[i + 2]);
    return out;
}

// Decoded RGBA the standard way (libsquish's decoder widens fields by bit replication).
std::vector<uint8_t> DecodeStandard(const std::vector<uint8_t>& blocks, const Image& img,
                                    BlockFormat format) {
    std::vector<uint8_t> out(size_t(img.width) * img.height * 4);
    const int flags = format == BlockFormat::DXT3   ? squish::kDxt3
                      : format == BlockFormat::DXT5 ? squish::kDxt5
                                                    : squish::kDxt1;
    squish::DecompressImage(out.data(), int(img.width), int(img.height), blocks.data(), flags);
    return out;
}

struct Error {
    double colour = 0; // root mean square per channel, pixels counted by their source alpha
    double alpha = 0;  // root mean square
};

Error Measure(const std::vector<uint8_t>& source, const std::vector<uint8_t>& decoded,
              BlockFormat format) {
    double colour = 0, weight = 0, alpha = 0;
    const size_t pixels = source.size() / 4;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* s = &source[i * 4];
        const uint8_t* d = &decoded[i * 4];
        // A DXT1a pixel below 128 is meant to be cut out: its colour is not seen.
        double w = s[3] / 255.0;
        if (format == BlockFormat::DXT1Alpha) w = s[3] < 128 ? 0 : 1;
        for (int c = 0; c < 3; ++c)
            colour += w * (s[c] - d[c]) * (s[c] - d[c]);
        weight += 3 * w;
        const double expected = format == BlockFormat::DXT1Alpha ? (s[3] < 128 ? 0 : 255) : s[3];
        alpha += (expected - d[3]) * (expected - d[3]);
    }
    return Error{weight > 0 ? std::sqrt(colour / weight) : 0, std::sqrt(alpha / double(pixels))};
}

const char* FormatName(BlockFormat f) {
    switch (f) {
    case BlockFormat::DXT1:
        return "dxt1";
    case BlockFormat::DXT1Alpha:
        return "dxt1a";
    case BlockFormat::DXT3:
        return "dxt3";
    case BlockFormat::DXT5:
        return "dxt5";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<Image> images = BuiltInImages();
    for (int i = 1; i < argc; ++i) {
        Image img;
        if (!LoadFile(argv[i], img)) {
            std::fprintf(stderr, "cannot read %s (a .bmp or .tga file)\n", argv[i]);
            return 1;
        }
        images.push_back(std::move(img));
    }
    const struct {
        const char* name;
        Encoder encode;
    } encoders[] = {
        {"own", krelpak::reference::EncodeBlocks},
        {"libsquish", krelpak::EncodeBlocks},
    };
    const BlockFormat formats[] = {BlockFormat::DXT1, BlockFormat::DXT1Alpha, BlockFormat::DXT3,
                                   BlockFormat::DXT5};

    std::printf("RMS error per channel (colour counted by alpha); time per megapixel\n");
    std::printf("%-14s %-6s %-10s %12s %12s %10s %10s\n", "image", "format", "encoder",
                "engine dec.", "std. dec.", "alpha", "ms/MPix");
    // Totals over all images, per format and encoder.
    double total[4][2][3] = {};
    for (const Image& img : images) {
        const double megapixels = double(img.width) * img.height / 1e6;
        for (size_t f = 0; f < 4; ++f) {
            const std::vector<uint8_t> source = SourceFor(img, formats[f]);
            for (size_t e = 0; e < 2; ++e) {
                // The fastest of three runs: the machine may be shared.
                std::vector<uint8_t> blocks;
                double ms = 1e300;
                for (int run = 0; run < 3; ++run) {
                    const auto start = std::chrono::steady_clock::now();
                    blocks = encoders[e].encode(source.data(), img.width, img.height, formats[f]);
                    ms = std::fmin(ms, std::chrono::duration<double, std::milli>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
                }
                const Error engine =
                    Measure(source, DecodeEngine(blocks, img, formats[f]), formats[f]);
                const Error standard =
                    Measure(source, DecodeStandard(blocks, img, formats[f]), formats[f]);
                std::printf("%-14s %-6s %-10s %12.2f %12.2f %10.2f %10.0f\n", img.name.c_str(),
                            FormatName(formats[f]), encoders[e].name, engine.colour,
                            standard.colour, standard.alpha, ms / megapixels);
                total[f][e][0] += engine.colour / double(images.size());
                total[f][e][1] += standard.colour / double(images.size());
                total[f][e][2] += ms / megapixels / double(images.size());
            }
        }
    }
    std::printf("\nmean over %zu images\n", images.size());
    for (size_t f = 0; f < 4; ++f)
        for (size_t e = 0; e < 2; ++e)
            std::printf("%-14s %-6s %-10s %12.2f %12.2f %10s %10.0f\n", "all",
                        FormatName(formats[f]), encoders[e].name, total[f][e][0], total[f][e][1],
                        "", total[f][e][2]);
    return 0;
}
