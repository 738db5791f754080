// Fuzz target: a whole pack file in memory. Reads the signature and the directory, then looks up
// every stored name (as the engine trims it) and a few fixed names.
#include "engine/resources/packs.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace krel::pack;
    uint32_t count = 0;
    TChunkHead* chunks = nullptr;
    if (!ReadDirectory(MemorySource(data, size), count, chunks)) return 0;
    for (uint32_t i = 0; i < count && i < 256; ++i) {
        const std::string stored(chunks[i].Name, strnlen(chunks[i].Name, kNameBytes));
        if (FindChunk(chunks, count, stored.c_str()) < int64_t(i) &&
            NameMatches(chunks[i], stored.c_str()))
            std::abort(); // the last equal entry must win
    }
    FindChunk(chunks, count, "");
    FindChunk(chunks, count, "Slider.tga");
    std::free(chunks);
    return 0;
}
