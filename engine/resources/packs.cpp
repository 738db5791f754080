// Pack files: opening, chunk lookup, inflating, and textures from texture chunks. Nothing in a
// pack is trusted: every count, offset and size is checked against the file and the payload
// before it is used, and a damaged chunk reads as nil.
#include "engine/resources/packs.h"

#include "engine/frame/frame.h"
#include "engine/platform/platform.h"
#include "engine/resources/dxt.h"
#include "engine/resources/textures.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace krel::pack {
namespace {

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// malloc that never returns nil for a request of 0 bytes.
uint8_t* Allocate(uint64_t bytes) {
    if (bytes > std::numeric_limits<size_t>::max()) return nullptr;
    return static_cast<uint8_t*>(std::malloc(bytes ? size_t(bytes) : 1));
}

size_t ReadMemory(const void* context, uint64_t offset, void* buffer, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(context);
    std::memcpy(buffer, bytes + offset, count);
    return count;
}

struct FileContext {
    int32_t handle;
};

size_t ReadFile(const void* context, uint64_t offset, void* buffer, size_t count) {
    return plat::ReadFileAt(static_cast<const FileContext*>(context)->handle, offset, buffer,
                            count);
}

// A source over an open pack file; size 0 when the size cannot be read.
Source FileSource(const FileContext& file) {
    const int64_t size = plat::FileSize(file.handle);
    Source s;
    s.size = size > 0 ? uint64_t(size) : 0;
    s.readAt = ReadFile;
    s.context = &file;
    return s;
}

size_t BlockBytes(TTextureCompressionQuality compression) {
    return compression == tcqRGB_DXT1 || compression == tcqRGBA_DXT1 ? dxt::kDXT1BlockBytes
                                                                     : dxt::kDXT35BlockBytes;
}

// The entry of `name` in an open pack, or nil.
const TChunkHead* Lookup(PPackFile pack, const char* name) {
    if (!pack) return nullptr;
    const int64_t i = FindChunk(pack->Chunks, pack->Count, name);
    return i < 0 ? nullptr : &pack->Chunks[i];
}

} // namespace

bool Source::Read(uint64_t offset, void* buffer, size_t count) const {
    if (offset > size || count > size - offset) return false;
    return count == 0 || readAt(context, offset, buffer, count) == count;
}

Source MemorySource(const uint8_t* data, size_t size) {
    Source s;
    s.size = data ? size : 0;
    s.readAt = ReadMemory;
    s.context = data;
    return s;
}

bool ReadDirectory(const Source& source, uint32_t& count, TChunkHead*& chunks) {
    uint8_t header[kHeaderBytes];
    if (!source.Read(0, header, sizeof header)) return false;
    if (std::memcmp(header, kSignature, sizeof kSignature) != 0) return false;
    const uint32_t n = U32(header + 16);
    // The whole directory must be in the file; that also bounds the allocation by its size.
    if (uint64_t(n) * kEntryBytes > source.size - kHeaderBytes) return false;

    TChunkHead* entries = nullptr;
    if (n > 0) {
        HeapBytes raw(Allocate(uint64_t(n) * kEntryBytes));
        entries = static_cast<TChunkHead*>(std::calloc(n, sizeof(TChunkHead)));
        if (!raw || !entries || !source.Read(kHeaderBytes, raw.get(), size_t(n) * kEntryBytes)) {
            std::free(entries);
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* p = raw.get() + size_t(i) * kEntryBytes;
            TChunkHead& e = entries[i];
            std::memcpy(e.Name, p, kNameBytes);
            e.Quality = p[19];
            e.Offset = U32(p + 20);
            e.PackedSize = U32(p + 24);
            e.UnpackedSize = U32(p + 28);
        }
    }
    count = n;
    chunks = entries;
    return true;
}

bool NameMatches(const TChunkHead& entry, const char* name) {
    size_t len = 0;
    while (len < kNameBytes && entry.Name[len] != 0)
        ++len;
    while (len > 0 && static_cast<unsigned char>(entry.Name[len - 1]) <= 32)
        --len;
    return std::strlen(name) == len && std::memcmp(entry.Name, name, len) == 0;
}

int64_t FindChunk(const TChunkHead* chunks, uint32_t count, const char* name) {
    if (!chunks || !name) return -1;
    int64_t found = -1;
    for (uint32_t i = 0; i < count; ++i)
        if (NameMatches(chunks[i], name)) found = i;
    return found;
}

bool LoadPayload(const Source& source, const TChunkHead& entry, HeapBytes& payload) {
    const uint64_t packed = entry.PackedSize;
    const uint64_t unpacked = entry.UnpackedSize;
    if (packed == 0 || entry.Offset > source.size || packed > source.size - entry.Offset)
        return false;
    if (unpacked > kMaxUnpackedSize || unpacked > packed * kMaxInflateRatio + 64) return false;

    HeapBytes stream(Allocate(packed));
    if (!stream || !source.Read(entry.Offset, stream.get(), size_t(packed))) return false;
    HeapBytes out(Allocate(unpacked));
    if (!out) return false;
    uLongf outLength = uLongf(unpacked);
    const int rc = uncompress(out.get(), &outLength, stream.get(), uLong(packed));
    // A stream that inflates to fewer bytes than the directory says is as damaged as one that
    // does not inflate: the payload's own fields could not be trusted against its size.
    if (rc != Z_OK || outLength != unpacked) return false;
    payload = std::move(out);
    return true;
}

bool ParseDataChunk(const uint8_t* payload, size_t payloadSize, DataChunk& out) {
    if (!payload || payloadSize < kDataHeaderBytes) return false;
    const uint32_t size = U32(payload + 1);
    if (size > payloadSize - kDataHeaderBytes) return false;
    out.data = payload + kDataHeaderBytes;
    out.size = size;
    return true;
}

bool ParseTextureChunk(const uint8_t* payload, size_t payloadSize, TextureChunk& out) {
    if (!payload || payloadSize < kTextureHeaderBytes) return false;
    TextureChunk c;
    c.compression = payload[1];
    c.bitsPerPixel = payload[2];
    c.width = U32(payload + 3);
    c.height = U32(payload + 7);
    c.dataSize = U32(payload + 11);
    c.data = payload + kTextureHeaderBytes;
    if (c.dataSize > payloadSize - kTextureHeaderBytes) return false;
    if (c.compression > tcqRGBA_DXT5) return false;
    if (c.width > kMaxTextureSide || c.height > kMaxTextureSide) return false;
    const uint64_t needed = c.compression == tcqNone
                                ? uint64_t(c.width) * c.height * (c.bitsPerPixel == 24 ? 3 : 4)
                                : dxt::BlockDataSize(c.width, c.height, BlockBytes(c.compression));
    if (needed > c.dataSize) return false;
    out = c;
    return true;
}

bool DecodeToRGBA(const TextureChunk& chunk, HeapBytes& rgba, size_t& rgbaSize) {
    if (chunk.compression == tcqNone || chunk.compression > tcqRGBA_DXT5) return false;
    if (chunk.width > kMaxTextureSide || chunk.height > kMaxTextureSide) return false;
    const uint64_t pixels = uint64_t(chunk.width) * chunk.height;
    HeapBytes out(Allocate(pixels * 4));
    if (!out) return false;
    const auto w = int32_t(chunk.width);
    const auto h = int32_t(chunk.height);
    const size_t size = size_t(pixels * 4);
    bool ok = false;
    switch (chunk.compression) {
    case tcqRGB_DXT1:
    case tcqRGBA_DXT1:
        ok = dxt::DecodeDXT1(chunk.data, chunk.dataSize, out.get(), size, w, h);
        break;
    case tcqRGBA_DXT3:
        ok = dxt::DecodeDXT3(chunk.data, chunk.dataSize, out.get(), size, w, h);
        break;
    default:
        ok = dxt::DecodeDXT5(chunk.data, chunk.dataSize, out.get(), size, w, h);
        break;
    }
    if (!ok) return false;
    // The decoders write blue, green, red, alpha.
    for (size_t i = 0; i < size; i += 4)
        std::swap(out[i], out[i + 2]);
    rgba = std::move(out);
    rgbaSize = size;
    return true;
}

} // namespace krel::pack

using namespace krel;
using namespace krel::pack;

extern "C" {

KREL_API PPackFile krelOpenPack(const char* FileName) {
    if (!FileName || !plat::FileExists(FileName)) return nullptr;
    const int32_t handle = plat::OpenFileExclusive(FileName);
    if (handle < 0) return nullptr;
    const FileContext file{handle};
    uint32_t count = 0;
    TChunkHead* chunks = nullptr;
    auto* pack = static_cast<PPackFile>(std::calloc(1, sizeof(TPackFile)));
    if (!pack || !ReadDirectory(FileSource(file), count, chunks)) {
        std::free(pack);
        plat::CloseFile(handle);
        return nullptr;
    }
    pack->Count = count;
    pack->Chunks = chunks;
    pack->Handle = handle;
    return pack;
}

KREL_API void* krelReadChunk(PPackFile Pack, const char* Name, uint32_t* Size) {
    const TChunkHead* entry = Lookup(Pack, Name);
    if (!entry) return nullptr;
    const FileContext file{Pack->Handle};
    HeapBytes payload;
    DataChunk chunk;
    if (!LoadPayload(FileSource(file), *entry, payload) ||
        !ParseDataChunk(payload.get(), entry->UnpackedSize, chunk))
        return nullptr;
    uint8_t* block = Allocate(chunk.size);
    if (!block) return nullptr;
    if (chunk.size) std::memcpy(block, chunk.data, chunk.size);
    if (Size) *Size = chunk.size;
    return block;
}

KREL_API PTexture krelReadTextureChunk(PPackFile Pack, const char* Name, TTextureFilter Filter,
                                       TTextureMode Mode, uint8_t Alpha) {
    const TChunkHead* entry = Lookup(Pack, Name);
    if (!entry) return nullptr;
    const FileContext file{Pack->Handle};
    HeapBytes payload;
    if (!LoadPayload(FileSource(file), *entry, payload)) {
        plat::Beep(1500, 500);
        return nullptr;
    }
    TextureChunk chunk;
    if (!ParseTextureChunk(payload.get(), entry->UnpackedSize, chunk)) return nullptr;

    const bool driverS3TC = Frame().s3tc && Frame().textureCompression;
    if (chunk.compression == tcqNone || driverS3TC)
        return krelAddDirectTexture(chunk.data, chunk.dataSize, chunk.width, chunk.height,
                                    chunk.bitsPerPixel, Filter, Mode, chunk.compression, Alpha);

    HeapBytes rgba;
    size_t rgbaSize = 0;
    if (!DecodeToRGBA(chunk, rgba, rgbaSize)) return nullptr;
    payload.reset();
    return krelAddDirectTexture(rgba.get(), uint32_t(rgbaSize), chunk.width, chunk.height, 32,
                                Filter, Mode, tcqNone, Alpha);
}

KREL_API void krelClosePack(PPackFile Pack) {
    if (!Pack) return;
    plat::CloseFile(Pack->Handle);
    std::free(Pack->Chunks);
    std::free(Pack);
}

} // extern "C"
