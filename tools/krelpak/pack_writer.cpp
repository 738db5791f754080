// Pack writing for krelpak and the tests: payloads, layout, images and atomic file writes.
#include "tools/krelpak/pack_writer.h"

#include "engine/resources/packs.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace krelpak {
namespace {

namespace pack = krel::pack;

// Turns content into chunk payloads, payloads into a whole pack in memory, and bytes into files.
// DataPayload and TexturePayload put a header in front of the content, and BuildPack compresses
// each payload with zlib, appends the stream and fills in its directory entry. Numbers are written
// lowest byte first by shifting, so the result does not depend on the byte order of the machine.
// BuildPack does not check names, so a caller that needs them to be found runs CheckChunkName
// first. Functions that can fail return false and describe the reason in error.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Overwrites four bytes that must already exist, for directory fields whose values are known only
// after compression. 0x01020304 becomes 04 03 02 01.
void PutU32At(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

// The image as RGBA pixels.
std::vector<uint8_t> ToRGBA(const Image& image) {
    // Widened before multiplying: as 32-bit numbers, 65536 * 65536 would wrap to 0.
    const size_t n = size_t(image.width) * image.height;
    if (image.bitsPerPixel == 32) return image.pixels;
    std::vector<uint8_t> out(n * 4);
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(&out[i * 4], &image.pixels[i * 3], 3);
        // A source without alpha becomes fully opaque.
        out[i * 4 + 3] = 255;
    }
    return out;
}

// Drops the alpha byte and leaves the colours as they are, without blending them against a
// background.
std::vector<uint8_t> ToRGB(const Image& image) {
    const size_t n = size_t(image.width) * image.height;
    if (image.bitsPerPixel == 24) return image.pixels;
    std::vector<uint8_t> out(n * 3);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(&out[i * 3], &image.pixels[i * 4], 3);
    return out;
}

// Reads errno, so it has to be called before anything that may change it, such as unlink.
std::string SystemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

} // namespace

// The match is exact and case-sensitive, so "DXT1" is refused; out keeps its value when nothing
// matches.
bool ParseTextureFormat(const std::string& text, TextureFormat& out) {
    static const std::pair<const char*, TextureFormat> kNames[] = {
        {"raw", TextureFormat::Raw},         {"rgb", TextureFormat::RGB},
        {"rgba", TextureFormat::RGBA},       {"dxt1", TextureFormat::DXT1},
        {"dxt1a", TextureFormat::DXT1Alpha}, {"dxt3", TextureFormat::DXT3},
        {"dxt5", TextureFormat::DXT5}};
    for (const auto& [name, format] : kNames) {
        if (text == name) {
            out = format;
            return true;
        }
    }
    return false;
}

// Three bytes of content give 8 bytes: the kind, 03 00 00 00, then the content. The size field has
// 32 bits, so the caller has to keep size within that.
std::vector<uint8_t> DataPayload(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    out.reserve(pack::kDataHeaderBytes + size);
    out.push_back(pack::kKindData);
    PutU32(out, uint32_t(size));
    // With size 0, data may be null and is not touched.
    if (size) out.insert(out.end(), data, data + size);
    return out;
}

// The header is three single bytes and three 32-bit numbers, 15 bytes in all. The last number is
// the size of data as passed, not one worked out from width and height.
std::vector<uint8_t> RawTexturePayload(TTextureCompressionQuality compression, uint8_t bitsPerPixel,
                                       uint32_t width, uint32_t height, const uint8_t* data,
                                       size_t size) {
    std::vector<uint8_t> out;
    out.reserve(pack::kTextureHeaderBytes + size);
    out.push_back(pack::kKindTexture);
    out.push_back(compression);
    out.push_back(bitsPerPixel);
    PutU32(out, width);
    PutU32(out, height);
    PutU32(out, uint32_t(size));
    if (size) out.insert(out.end(), data, data + size);
    return out;
}

// Checks the image, converts or encodes its pixels, and assigns payload only at the end, so a
// failure leaves payload unchanged.
bool TexturePayload(const Image& image, TextureFormat format, std::vector<uint8_t>& payload,
                    std::string& error) {
    if (image.width == 0 || image.height == 0) {
        error = "the image is empty";
        return false;
    }
    if (image.width > pack::kMaxTextureSide || image.height > pack::kMaxTextureSide) {
        error = "the image is larger than " + std::to_string(pack::kMaxTextureSide) +
                " pixels on a side";
        return false;
    }
    // The conversions below index pixels by width and height, so this keeps them inside the
    // buffer. A 2 by 2 image of 24 bits needs at least 12 bytes.
    if (image.pixels.size() <
        size_t(image.width) * image.height * (image.bitsPerPixel == 24 ? 3 : 4)) {
        error = "the image has fewer pixels than its size";
        return false;
    }
    // Raw is resolved to RGB or RGBA first, so the switch only meets formats with a fixed layout.
    TextureFormat f = format;
    if (f == TextureFormat::Raw)
        f = image.bitsPerPixel == 24 ? TextureFormat::RGB : TextureFormat::RGBA;

    std::vector<uint8_t> data;
    uint8_t bits = 32;
    TTextureCompressionQuality compression = tcqNone;
    switch (f) {
    case TextureFormat::RGB:
        data = ToRGB(image);
        bits = 24;
        break;
    case TextureFormat::RGBA:
        data = ToRGBA(image);
        break;
    default: {
        // Pairs each block format with its encoder mode and stored code. A new TextureFormat needs
        // a row here or a case above; otherwise no row matches and the texture would be stored
        // empty and marked uncompressed.
        static constexpr struct {
            TextureFormat format;
            BlockFormat blocks;
            TTextureCompressionQuality quality;
        } kBlocks[] = {
            {TextureFormat::DXT1, BlockFormat::DXT1, tcqRGB_DXT1},
            {TextureFormat::DXT1Alpha, BlockFormat::DXT1Alpha, tcqRGBA_DXT1},
            {TextureFormat::DXT3, BlockFormat::DXT3, tcqRGBA_DXT3},
            {TextureFormat::DXT5, BlockFormat::DXT5, tcqRGBA_DXT5},
        };
        for (const auto& b : kBlocks) {
            if (b.format != f) continue;
            // The encoder is given four bytes per pixel, so 24-bit images are expanded first.
            const std::vector<uint8_t> rgba = ToRGBA(image);
            data = EncodeBlocks(rgba.data(), image.width, image.height, b.blocks);
            compression = b.quality;
        }
        break;
    }
    }
    if (pack::kTextureHeaderBytes + data.size() > pack::kMaxUnpackedSize) {
        error = "the texture is larger than a chunk may be";
        return false;
    }
    payload =
        RawTexturePayload(compression, bits, image.width, image.height, data.data(), data.size());
    return true;
}

bool CheckChunkName(const std::string& name, std::string& error) {
    if (name.empty()) {
        error = "a chunk name cannot be empty";
        return false;
    }
    if (name.size() > pack::kNameBytes) {
        error = "chunk name \"" + name + "\" is longer than " + std::to_string(pack::kNameBytes) +
                " bytes";
        return false;
    }
    if (name.find('\0') != std::string::npos) {
        error = "a chunk name cannot contain a zero byte";
        return false;
    }
    // The cast matters where char is signed: bytes from 128 up, as in UTF-8 names, would be
    // negative there and be refused as control characters.
    if (static_cast<unsigned char>(name.back()) <= 32) {
        error = "chunk name \"" + name +
                "\" ends in a space or control character; such a name is never found";
        return false;
    }
    return true;
}

// Writes into out as it goes, so out holds an incomplete pack after a failure and may be used only
// when the result is true.
bool BuildPack(const std::vector<ChunkSpec>& chunks, std::vector<uint8_t>& out,
               std::string& error) {
    if (chunks.size() > pack::kMaxChunkCount) {
        error = "too many chunks: a pack holds at most " + std::to_string(pack::kMaxChunkCount);
        return false;
    }
    const uint64_t directoryEnd = pack::kHeaderBytes + uint64_t(chunks.size()) * pack::kEntryBytes;
    out.assign(pack::kSignature, pack::kSignature + sizeof pack::kSignature);
    PutU32(out, uint32_t(chunks.size()));
    // Reserves the zero-filled directory before any stream is added, so that offsets taken from
    // out.size() are final. The zeros also pad names shorter than the field.
    out.resize(size_t(directoryEnd), 0);

    for (size_t i = 0; i < chunks.size(); ++i) {
        const ChunkSpec& c = chunks[i];
        if (c.level < 0 || c.level > 9) {
            error = "zlib level " + std::to_string(c.level) + " is not 0 to 9";
            return false;
        }
        if (c.payload.size() > pack::kMaxUnpackedSize) {
            error = "chunk \"" + c.name + "\" is larger than a chunk may be (1 GiB)";
            return false;
        }
        // compressBound gives the largest size the stream can need. compress2 takes that capacity
        // in packed and replaces it with the real length.
        uLongf packed = compressBound(uLong(c.payload.size()));
        std::vector<uint8_t> stream(packed);
        if (compress2(stream.data(), &packed, c.payload.data(), uLong(c.payload.size()), c.level) !=
            Z_OK) {
            error = "chunk \"" + c.name + "\" could not be compressed";
            return false;
        }
        const uint64_t offset = out.size();
        // Offsets and sizes are stored in 32 bits; the sum is made in 64 bits so that it cannot
        // wrap before the comparison.
        if (offset + packed > UINT32_MAX) {
            error = "the pack would be larger than 4 GiB";
            return false;
        }
        // An entry holds the name in bytes 0 to 18, the level in byte 19, then offset, packed size
        // and unpacked size at 20, 24 and 28. It is kept as an index because the insert below may
        // move the buffer.
        const size_t entry = pack::kHeaderBytes + i * pack::kEntryBytes;
        std::memcpy(&out[entry], c.name.data(), std::min(c.name.size(), pack::kNameBytes));
        out[entry + 19] = uint8_t(c.level);
        PutU32At(out, entry + 20, uint32_t(offset));
        PutU32At(out, entry + 24, uint32_t(packed));
        PutU32At(out, entry + 28, uint32_t(c.payload.size()));
        out.insert(out.end(), stream.begin(), stream.begin() + packed);
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error,
                   uint64_t maxBytes) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Directories, pipes and devices are refused before opening. A failed status call also lands
    // here, since it does not report a regular file.
    if (!std::filesystem::is_regular_file(status)) {
        error = "cannot read " + path + ": " +
                (std::filesystem::exists(status) ? "not a regular file" : "no such file");
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = SystemError("cannot open", path);
        return false;
    }
    out.clear();
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // Tested before the block is added, so out does not grow past maxBytes; a file of exactly
        // that size is accepted.
        if (out.size() + n > maxBytes) {
            std::fclose(f);
            error = path + " is too large";
            return false;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before the stream is closed.
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) {
        error = SystemError("cannot read", path);
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                         std::string& error) {
    const std::filesystem::path target(path);
    const std::filesystem::path dir =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // A rename replaces the target in one step only within one file system, hence the same
    // directory. For "out/a.pak" the pattern is "out/.a.pak.XXXXXX", and mkstemp writes the name
    // it chose back into temp.
    std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = SystemError("cannot create a temporary file in", dir.string());
        return false;
    }
    // The mask can only be read by setting it, so it is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    // mkstemp creates the file for its owner only; this gives it the usual mode of a new file,
    // 0644 with a mask of 022.
    fchmod(fd, 0666 & ~mask);
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop carries on from done; a call interrupted
    // by a signal is repeated.
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // The data is flushed to disk before the rename, so that the new name does not appear ahead of
    // its contents after a crash.
    bool ok = done == size && fsync(fd) == 0;
    // Saved because close may change errno; the first error is the one reported.
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        errno = err;
        error = SystemError("cannot write", temp);
        unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = SystemError("cannot replace", path);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Both sides must fit in 16 bits, which Extract checks beforehand. A width of 300 is stored as the
// bytes 44 and 1, since 300 = 256 + 44.
std::vector<uint8_t> EncodeTGA(const Image& image) {
    const size_t bytesPerPixel = image.bitsPerPixel == 24 ? 3 : 4;
    std::vector<uint8_t> out(18, 0);
    out[2] = 2; // uncompressed true-colour
    out[12] = uint8_t(image.width);
    out[13] = uint8_t(image.width >> 8);
    out[14] = uint8_t(image.height);
    out[15] = uint8_t(image.height >> 8);
    out[16] = uint8_t(bytesPerPixel * 8);
    out[17] = bytesPerPixel == 4 ? 8 : 0; // alpha bits; bottom-left origin
    const size_t n = size_t(image.width) * image.height;
    out.reserve(out.size() + n * bytesPerPixel);
    // TGA stores blue first, so red and blue change places. The rows keep their order, as Image
    // also starts at the bottom.
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &image.pixels[i * bytesPerPixel];
        out.push_back(p[2]);
        out.push_back(p[1]);
        out.push_back(p[0]);
        if (bytesPerPixel == 4) out.push_back(p[3]);
    }
    return out;
}

} // namespace krelpak
