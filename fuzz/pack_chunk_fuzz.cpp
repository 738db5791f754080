// Fuzz target: reading chunks. The first byte picks the mode:
//   even: the rest is a whole pack file; every entry's chunk is inflated and parsed;
//   odd:  the rest is an inflated payload, parsed as a data chunk and as a texture chunk (random
//         bytes rarely inflate, so this reaches the payload checks and the CPU decoding directly).
#include "engine/resources/packs.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace krel::pack;

void ParsePayload(const uint8_t* payload, size_t size) {
    DataChunk data;
    if (ParseDataChunk(payload, size, data) && data.size > 0) {
        // The whole claimed range must be readable.
        volatile uint8_t sink = data.data[0] ^ data.data[data.size - 1];
        (void)sink;
    }
    TextureChunk texture;
    if (!ParseTextureChunk(payload, size, texture)) return;
    if (texture.compression == tcqNone) return;
    HeapBytes rgba;
    size_t rgbaSize = 0;
    if (DecodeToRGBA(texture, rgba, rgbaSize) &&
        rgbaSize != size_t(texture.width) * texture.height * 4)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (mode & 1) {
        ParsePayload(data, size);
        return 0;
    }
    const Source source = MemorySource(data, size);
    uint32_t count = 0;
    TChunkHead* chunks = nullptr;
    if (!ReadDirectory(source, count, chunks)) return 0;
    for (uint32_t i = 0; i < count && i < 64; ++i) {
        HeapBytes payload;
        if (LoadPayload(source, chunks[i], payload))
            ParsePayload(payload.get(), chunks[i].UnpackedSize);
    }
    std::free(chunks);
    return 0;
}
