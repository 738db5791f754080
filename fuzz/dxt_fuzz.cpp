// Fuzz target: the S3TC decoders. Byte 0 picks the decoder, bytes 1-2 give the width and byte 3
// the height (so both partial and whole blocks come up); the rest are the blocks. The output
// buffer is exactly width x height x 4 bytes, so any write past it is caught.
#include "engine/resources/dxt.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace krel::dxt;
    if (size < 4) return 0;
    const int kind = data[0] % 3;
    const int32_t width = (data[1] | (data[2] << 8)) % 1024;
    const int32_t height = data[3];
    const uint8_t* blocks = data + 4;
    const size_t blockBytes = size - 4;
    std::vector<uint8_t> out(size_t(width) * height * 4);
    uint8_t* dest = out.empty() ? nullptr : out.data();
    const bool ok = kind == 0   ? DecodeDXT1(blocks, blockBytes, dest, out.size(), width, height)
                    : kind == 1 ? DecodeDXT3(blocks, blockBytes, dest, out.size(), width, height)
                                : DecodeDXT5(blocks, blockBytes, dest, out.size(), width, height);
    const uint64_t needed = BlockDataSize(uint32_t(width), uint32_t(height),
                                          kind == 0 ? kDXT1BlockBytes : kDXT35BlockBytes);
    if (dest && ok != (needed <= blockBytes)) std::abort();
    return 0;
}
