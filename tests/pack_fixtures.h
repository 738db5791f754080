// Helpers of the pack tests: a scratch directory, packs built in memory with krelpak's writer,
// and patching of directory fields to make damaged packs.
#pragma once

#include "tools/krelpak/pack_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace packtest {

// A fresh directory under the system's temporary directory, removed again at the end.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "krelpak_test_XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// An image of w x h pixels of `bits` (24 or 32) whose bytes follow a fixed pattern.
inline krelpak::Image Pattern(uint32_t w, uint32_t h, uint8_t bits) {
    krelpak::Image image;
    image.width = w;
    image.height = h;
    image.bitsPerPixel = bits;
    image.pixels.resize(size_t(w) * h * bits / 8);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = uint8_t(i * 37 + 11);
    return image;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A chunk holding `payload` under `name` (stored as given, up to 19 bytes).
inline krelpak::ChunkSpec Chunk(const std::string& name, std::vector<uint8_t> payload,
                                int level = 6) {
    krelpak::ChunkSpec c;
    c.name = name;
    c.level = level;
    c.payload = std::move(payload);
    return c;
}

inline krelpak::ChunkSpec DataChunk(const std::string& name, const std::string& data) {
    return Chunk(name,
                 krelpak::DataPayload(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

inline std::vector<uint8_t> BuildPack(const std::vector<krelpak::ChunkSpec>& chunks) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(krelpak::BuildPack(chunks, bytes, error)) << error;
    return bytes;
}

// Directory fields of entry i.
enum class Field { Offset = 20, PackedSize = 24, UnpackedSize = 28 };
inline void Patch(std::vector<uint8_t>& pack, size_t entry, Field field, uint32_t value) {
    const size_t at = 20 + entry * 32 + size_t(field);
    for (int i = 0; i < 4; ++i)
        pack[at + i] = uint8_t(value >> (8 * i));
}
inline uint32_t Get(const std::vector<uint8_t>& pack, size_t entry, Field field) {
    const size_t at = 20 + entry * 32 + size_t(field);
    return uint32_t(pack[at]) | uint32_t(pack[at + 1]) << 8 | uint32_t(pack[at + 2]) << 16 |
           uint32_t(pack[at + 3]) << 24;
}

} // namespace packtest
