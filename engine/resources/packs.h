// Pack files: the directory, chunk lookup by name, inflating and checking chunk payloads, and
// decoding S3TC texture chunks on the CPU. Everything declared here is GL-free (pack_format.cpp)
// and reads through a bounded byte source, so it can be fuzzed in memory and used by tools;
// packs.cpp holds the exported functions over files and the texture table.
//
// Layout (little-endian): 16-byte signature "KestrelPakage_v1", 32-bit entry count, the
// directory of 32-byte TChunkHead entries, then the chunks' zlib streams anywhere after it.
// Data chunk payload: kind byte, 32-bit Size, Size bytes. Texture chunk payload: kind byte,
// compression byte, bits per pixel byte, 32-bit width, height and DataSize, DataSize bytes.
#pragma once

#include "kestrel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace krel::pack {

inline constexpr char kSignature[16] = {'K', 'e', 's', 't', 'r', 'e', 'l', 'P',
                                        'a', 'k', 'a', 'g', 'e', '_', 'v', '1'};
inline constexpr size_t kHeaderBytes = 20;        // signature + count
inline constexpr size_t kEntryBytes = 32;         // one TChunkHead
inline constexpr size_t kNameBytes = 19;          // TChunkHead.Name
inline constexpr size_t kDataHeaderBytes = 5;     // kind + Size
inline constexpr size_t kTextureHeaderBytes = 15; // kind, compression, bpp, width, height, size
// Kind bytes written by the engine's tools; the reader never looks at them.
inline constexpr uint8_t kKindData = 0;
inline constexpr uint8_t kKindTexture = 1;

// Largest payload a chunk may inflate to, and the most one byte of deflate data can expand to
// (a 258-byte match coded in two bits): a directory entry beyond either is damaged.
inline constexpr uint64_t kMaxUnpackedSize = uint64_t(1) << 30;
inline constexpr uint64_t kMaxInflateRatio = 1032;
// Most directory entries a pack may have (a 2 MiB directory), far above any real pack: a count
// over it marks the file as damaged, so a hostile header cannot make the reader allocate or read
// in proportion to the file's size.
inline constexpr uint32_t kMaxChunkCount = 65536;
// Largest texture side accepted from a chunk.
inline constexpr uint32_t kMaxTextureSide = 16384;

static_assert(sizeof(TChunkHead) == kEntryBytes);

// Bytes at absolute positions of a pack: a file or, for tests and fuzzing, memory.
struct Source {
    uint64_t size = 0;
    // Copies up to `count` bytes from `offset`; returns how many were copied.
    size_t (*readAt)(const void* context, uint64_t offset, void* buffer, size_t count) = nullptr;
    const void* context = nullptr;
    // All `count` bytes at `offset`, or false.
    bool Read(uint64_t offset, void* buffer, size_t count) const;
};
Source MemorySource(const uint8_t* data, size_t size);

// A block of the general heap (malloc), released with free().
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using HeapBytes = std::unique_ptr<uint8_t[], FreeDeleter>;
// malloc of `bytes` (at least one byte, so that an empty block is not nil); nil when memory
// runs out.
uint8_t* AllocateBlock(uint64_t bytes);

// Every reader below that fails puts its reason into `why`, when given, in the words of the
// load log ("damaged (...)", "over the memory budget (...)", ...).

// Reads the signature, the count and the directory. On success `chunks` is a malloc'd array of
// `count` entries (nil when the count is 0). False when the signature differs, the count is
// above kMaxChunkCount or the directory does not fit the source.
bool ReadDirectory(const Source& source, uint32_t& count, TChunkHead*& chunks,
                   std::string* why = nullptr);

// True when the stored name (up to its first zero, at most 19 bytes, with trailing bytes of
// code 32 or below removed) equals `name` exactly.
bool NameMatches(const TChunkHead& entry, const char* name);
// Index of the last entry whose name matches, or -1 (also for a nil name).
int64_t FindChunk(const TChunkHead* chunks, uint32_t count, const char* name);
// Why no entry matches `name`: "not found", naming an entry that differs only in case.
std::string ChunkNotFound(const TChunkHead* chunks, uint32_t count, const char* name);

// Inflates the chunk of `entry` into a new payload of exactly UnpackedSize bytes. False when the
// stream does not lie inside the source, the sizes are implausible, memory runs out, or the
// stream does not inflate to exactly UnpackedSize bytes.
bool LoadPayload(const Source& source, const TChunkHead& entry, HeapBytes& payload,
                 std::string* why = nullptr);

// The data of a data chunk's payload.
struct DataChunk {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};
// False when the payload is shorter than its header plus Size.
bool ParseDataChunk(const uint8_t* payload, size_t payloadSize, DataChunk& out,
                    std::string* why = nullptr);

// The fields and pixel data of a texture chunk's payload.
struct TextureChunk {
    TTextureCompressionQuality compression = tcqNone;
    uint8_t bitsPerPixel = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t dataSize = 0;
    const uint8_t* data = nullptr;
};
// False when the payload is shorter than its header plus DataSize, the compression byte is
// unknown, a side exceeds kMaxTextureSide, or DataSize is smaller than the pixels (raw: width x
// height x 3 or 4 bytes by bits per pixel; S3TC: the blocks that cover the image) need.
bool ParseTextureChunk(const uint8_t* payload, size_t payloadSize, TextureChunk& out,
                       std::string* why = nullptr);

// Decodes the S3TC blocks of a checked texture chunk into width x height RGBA pixels (red,
// green, blue, alpha). False for raw chunks or when memory runs out.
bool DecodeToRGBA(const TextureChunk& chunk, HeapBytes& rgba, size_t& rgbaSize);

} // namespace krel::pack
