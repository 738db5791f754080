// Writing pack files: chunk payloads (data and texture chunks), the pack layout with its
// directory and zlib streams, and files written atomically.
#pragma once

#include "kestrel.h"
#include "tools/krelpak/dxt_encoder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace krelpak {

// How a texture chunk stores its pixels.
enum class TextureFormat {
    Raw,       // as the image: 24-bit RGB or 32-bit RGBA
    RGB,       // 24-bit RGB
    RGBA,      // 32-bit RGBA
    DXT1,      // S3TC, tcqRGB_DXT1
    DXT1Alpha, // S3TC, tcqRGBA_DXT1
    DXT3,      // S3TC, tcqRGBA_DXT3
    DXT5,      // S3TC, tcqRGBA_DXT5
};
// Parses raw, rgb, rgba, dxt1, dxt1a, dxt3, dxt5; false for anything else.
bool ParseTextureFormat(const std::string& text, TextureFormat& out);

// An image in the layout of texture chunks: rows bottom to top, R G B (24) or R G B A (32).
struct Image {
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitsPerPixel = 32;
};

// The payload of a data chunk: kind byte, 32-bit size, the bytes.
std::vector<uint8_t> DataPayload(const uint8_t* data, size_t size);
// A texture chunk payload with the given fields, as stored (no checks).
std::vector<uint8_t> RawTexturePayload(TTextureCompressionQuality compression, uint8_t bitsPerPixel,
                                       uint32_t width, uint32_t height, const uint8_t* data,
                                       size_t size);
// The texture chunk payload of an image in a format; false with a message when the image
// cannot be stored (empty, or sides beyond what the engine reads).
bool TexturePayload(const Image& image, TextureFormat format, std::vector<uint8_t>& payload,
                    std::string& error);

// One chunk to write.
struct ChunkSpec {
    std::string name;
    int level = 9; // zlib level 0..9
    std::vector<uint8_t> payload;
};
// False with a message when the name cannot be stored so that the engine finds it: empty,
// longer than 19 bytes, containing a zero byte, or ending in a space or control character.
bool CheckChunkName(const std::string& name, std::string& error);
// The bytes of a whole pack holding `chunks` in order (directory order = chunk order). Names
// are written as given (up to 19 bytes); duplicates are allowed here. False with a message on a
// bad level, more than krel::pack::kMaxChunkCount chunks or a pack beyond the format's 32-bit
// sizes.
bool BuildPack(const std::vector<ChunkSpec>& chunks, std::vector<uint8_t>& out, std::string& error);

// Reads a whole file (at most `maxBytes`); false with a message.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error,
                   uint64_t maxBytes = uint64_t(1) << 32);
// Writes `data` to a temporary file in the target's directory and renames it over `path`, so
// that `path` never holds a partial file. False with a message (nothing left behind).
bool WriteFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                         std::string& error);
// An uncompressed TGA file (type 2, bottom-left origin) of 24- or 32-bit pixels in the image
// layout above.
std::vector<uint8_t> EncodeTGA(const Image& image);

} // namespace krelpak
