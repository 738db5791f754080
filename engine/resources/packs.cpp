// Pack files of the public interface: opening a pack without sharing, reading data chunks and
// texture chunks by name, closing. A damaged chunk reads as nil, and every nil result logs why.
#include "engine/resources/packs.h"

#include "engine/frame/frame.h"
#include "engine/frame/load_log.h"
#include "engine/platform/platform.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace krel::pack {
namespace {

struct FileContext {
    int32_t handle;
};

// An open pack: the public record, then the file name it was opened with (for the log lines of
// failed reads). The block comes from the general heap, as the record does.
struct PackBlock {
    TPackFile pack;
    char* fileName;
};
static_assert(offsetof(PackBlock, pack) == 0);

const char* FileNameOf(PPackFile pack) {
    return pack ? reinterpret_cast<PackBlock*>(pack)->fileName : nullptr;
}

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

// The entry of `name` in an open pack; nil, with the reason, when there is none.
const TChunkHead* Lookup(PPackFile pack, const char* name, std::string& why) {
    if (!pack) {
        why = "no pack (nil)";
        return nullptr;
    }
    if (!name) {
        why = "no chunk name";
        return nullptr;
    }
    const int64_t i = FindChunk(pack->Chunks, pack->Count, name);
    if (i < 0) {
        why = ChunkNotFound(pack->Chunks, pack->Count, name);
        return nullptr;
    }
    return &pack->Chunks[i];
}

// Logs the failure of a read of chunk `name` and gives nil.
std::nullptr_t ReadFailed(const char* call, PPackFile pack, const char* name,
                          const std::string& why) {
    log::LoadFailed(call, {FileNameOf(pack), name}, why);
    return nullptr;
}

} // namespace
} // namespace krel::pack

using namespace krel;
using namespace krel::pack;

extern "C" {

KREL_API PPackFile krelOpenPack(const char* FileName) {
    auto fail = [FileName](const std::string& why) {
        log::LoadFailed("krelOpenPack", {FileName}, why);
        return nullptr;
    };
    if (!FileName) return fail(log::kNoFileName);
    if (!plat::FileExists(FileName)) return fail(log::NotFound(FileName));
    std::string why;
    const int32_t handle = plat::OpenFileExclusive(FileName, &why);
    if (handle < 0) return fail(log::CannotBeRead(why));
    const FileContext file{handle};
    uint32_t count = 0;
    TChunkHead* chunks = nullptr;
    auto* block = static_cast<PackBlock*>(std::calloc(1, sizeof(PackBlock)));
    char* name = strdup(FileName);
    if (!block || !name || !ReadDirectory(FileSource(file), count, chunks, &why)) {
        std::free(block);
        std::free(name);
        plat::CloseFile(handle);
        return fail(block && name ? why : log::kOutOfMemory);
    }
    block->fileName = name;
    PPackFile pack = &block->pack;
    pack->Count = count;
    pack->Chunks = chunks;
    pack->Handle = handle;
    return pack;
}

KREL_API void* krelReadChunk(PPackFile Pack, const char* Name, uint32_t* Size) {
    constexpr const char* kCall = "krelReadChunk";
    std::string why;
    const TChunkHead* entry = Lookup(Pack, Name, why);
    if (!entry) return ReadFailed(kCall, Pack, Name, why);
    const FileContext file{Pack->Handle};
    HeapBytes payload;
    DataChunk chunk;
    if (!LoadPayload(FileSource(file), *entry, payload, &why) ||
        !ParseDataChunk(payload.get(), entry->UnpackedSize, chunk, &why))
        return ReadFailed(kCall, Pack, Name, why);
    uint8_t* block = AllocateBlock(chunk.size);
    if (!block) return ReadFailed(kCall, Pack, Name, log::kOutOfMemory);
    if (chunk.size) std::memcpy(block, chunk.data, chunk.size);
    if (Size) *Size = chunk.size;
    return block;
}

KREL_API PTexture krelReadTextureChunk(PPackFile Pack, const char* Name, TTextureFilter Filter,
                                       TTextureMode Mode, uint8_t Alpha) {
    constexpr const char* kCall = "krelReadTextureChunk";
    // A texture needs the rendering context.
    if (!HasRenderingContext()) return ReadFailed(kCall, Pack, Name, log::kNoContext);
    std::string why;
    const TChunkHead* entry = Lookup(Pack, Name, why);
    if (!entry) return ReadFailed(kCall, Pack, Name, why);
    const FileContext file{Pack->Handle};
    HeapBytes payload;
    if (!LoadPayload(FileSource(file), *entry, payload, &why)) {
        // The chunk's stream cannot be read or does not inflate to its size: tell the user.
        plat::Beep(1500, 500);
        return ReadFailed(kCall, Pack, Name, why);
    }
    TextureChunk chunk;
    if (!ParseTextureChunk(payload.get(), entry->UnpackedSize, chunk, &why))
        return ReadFailed(kCall, Pack, Name, why);

    PTexture texture = nullptr;
    const bool driverS3TC = Frame().s3tc && Frame().textureCompression;
    if (chunk.compression == tcqNone || driverS3TC) {
        texture = krelAddDirectTexture(chunk.data, chunk.dataSize, chunk.width, chunk.height,
                                       chunk.bitsPerPixel, Filter, Mode, chunk.compression, Alpha);
    } else {
        HeapBytes rgba;
        size_t rgbaSize = 0;
        if (!DecodeToRGBA(chunk, rgba, rgbaSize))
            return ReadFailed(kCall, Pack, Name, log::kOutOfMemory);
        payload.reset();
        texture = krelAddDirectTexture(rgba.get(), uint32_t(rgbaSize), chunk.width, chunk.height,
                                       32, Filter, Mode, tcqNone, Alpha);
    }
    if (!texture) return ReadFailed(kCall, Pack, Name, log::kOutOfMemory);
    return texture;
}

KREL_API void krelClosePack(PPackFile Pack) {
    if (!Pack) return;
    plat::CloseFile(Pack->Handle);
    std::free(Pack->Chunks);
    std::free(reinterpret_cast<PackBlock*>(Pack)->fileName);
    std::free(Pack);
}

} // extern "C"
