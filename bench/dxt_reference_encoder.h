// The pack tool's first S3TC encoder, kept as the reference that krelpak's encoder is measured
// against (krel_bench_dxt). It fits each block against the engine's own decoding arithmetic
// (fields widened by a shift, no bit replication).
#pragma once

#include "tools/krelpak/dxt_encoder.h"

#include <cstdint>
#include <vector>

namespace krelpak::reference {

// As krelpak::EncodeBlocks: width x height RGBA pixels to ceil(width/4) * ceil(height/4) blocks.
std::vector<uint8_t> EncodeBlocks(const uint8_t* rgba, uint32_t width, uint32_t height,
                                  BlockFormat format);

} // namespace krelpak::reference
