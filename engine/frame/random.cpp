// The engine's random generator: MT19937, its 32-bit output scaled by 2^-32 into [0, 1).
#include "engine/frame/frame.h"

#include "engine/platform/platform.h"

#include <random>

namespace krel {
namespace {

std::mt19937 g_generator;

// The seed of every start under the fixed clock, so that its runs draw the same numbers.
constexpr uint32_t kFixedClockSeed = 5489;

} // namespace

double Random() {
    return double(g_generator()) * (1.0 / 4294967296.0);
}

void SeedRandom(uint32_t seed) {
    g_generator.seed(seed);
}

uint32_t StartSeed() {
    return FixedStep() != 0 ? kFixedClockSeed : plat::TickCount();
}

} // namespace krel
