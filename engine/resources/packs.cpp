// Pack files of the public interface: opening a pack without sharing, reading data chunks and
// texture chunks by name, closing. A damaged chunk reads as nil.
#include "engine/resources/packs.h"

#include "engine/frame/frame.h"
#include "engine/platform/platform.h"

#include <cstring>

namespace krel::pack {
namespace {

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

// The entry of `name` in an open pack, or nil.
const TChunkHead* Lookup(PPackFile pack, const char* name) {
    if (!pack) return nullptr;
    const int64_t i = FindChunk(pack->Chunks, pack->Count, name);
    return i < 0 ? nullptr : &pack->Chunks[i];
}

} // namespace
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
    uint8_t* block = AllocateBlock(chunk.size);
    if (!block) return nullptr;
    if (chunk.size) std::memcpy(block, chunk.data, chunk.size);
    if (Size) *Size = chunk.size;
    return block;
}

KREL_API PTexture krelReadTextureChunk(PPackFile Pack, const char* Name, TTextureFilter Filter,
                                       TTextureMode Mode, uint8_t Alpha) {
    if (!HasRenderingContext()) return nullptr; // a texture needs the rendering context
    const TChunkHead* entry = Lookup(Pack, Name);
    if (!entry) return nullptr;
    const FileContext file{Pack->Handle};
    HeapBytes payload;
    if (!LoadPayload(FileSource(file), *entry, payload)) {
        // The chunk's stream cannot be read or does not inflate to its size: tell the user.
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
