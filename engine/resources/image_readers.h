// The engine's own image readers: uncompressed 24/32-bit BMP and true-colour TGA (types 2 and
// 10). Pure functions over a byte buffer, free of GL and of the file system, so that they can
// be fuzzed. Whatever the bytes say, a reader stays inside the buffer and allocates at most
// kMaxImageBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace krel::images {

// The largest decoded image the readers accept (e.g. 8192 x 8192 RGBA).
constexpr uint64_t kMaxImageBytes = uint64_t(256) << 20;

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
// A pixel buffer from the engine's pixel allocator (std::calloc): release() it into a texture
// as an engine buffer, or let it free itself.
using PixelBuffer = std::unique_ptr<uint8_t[], FreeDeleter>;

// A decoded image: tightly packed rows bottom to top, R G B (24) or R G B A (32).
struct DecodedImage {
    PixelBuffer pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitsPerPixel = 0;
};

// What a BMP or TGA header declares, read without decoding.
struct ImageHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitsPerPixel = 0; // 24 or 32
    // The most bytes of the file the decoder can use (from the start to the last byte that can
    // hold a pixel); bytes beyond are never read.
    uint64_t fileBytes = 0;
};
// Reads the header at the start of a BMP (first 54 bytes) or TGA (first 18 bytes) file and
// checks it as the decoder does; false for a header the decoder refuses, sizes included. Every
// refusal puts its reason into `why`, when given, in the words of the load log ("unsupported
// bits per pixel (8; ...)", "damaged (...)", ...).
bool ReadBMPHeader(const uint8_t* data, size_t size, ImageHeader& out, std::string* why = nullptr);
bool ReadTGAHeader(const uint8_t* data, size_t size, ImageHeader& out, std::string* why = nullptr);
// Bytes a caller should read before ReadBMPHeader / ReadTGAHeader.
constexpr size_t kBMPHeaderBytes = 54;
constexpr size_t kTGAHeaderBytes = 18;

// The sides that the header of a BMP file (any depth or compression: the file starts with
// "BM") or, when `tga` is set, of a TGA file declares. For a check before another reader
// (DevIL) allocates what a header says, however short the file. False when the bytes hold no
// such header.
bool DeclaredSides(const uint8_t* data, size_t size, bool tga, uint32_t& width, uint32_t& height);

// Decode a whole file held in data[0..size). False (and `out` left empty) when the file is
// refused: wrong signature or kind, unsupported depth or compression, zero or absurd sizes,
// a header or pixel-data start that lies outside the file; the reason goes into `why` as with
// the header readers. Pixel data that ends early leaves the rest of the image zero.
bool DecodeBMP(const uint8_t* data, size_t size, DecodedImage& out, std::string* why = nullptr);
bool DecodeTGA(const uint8_t* data, size_t size, DecodedImage& out, std::string* why = nullptr);

// The reason for an image whose decoded size exceeds kMaxImageBytes.
std::string OverImageBudget(uint64_t width, uint64_t height);

} // namespace krel::images
