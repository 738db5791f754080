// The effect list and what the effect kinds share: the engine-kept arrays of an effect, the
// context of one drawing call, the particle-pool rules and the GL state of untextured drawing.
#pragma once

#include "engine/effects/effect_pass.h"
#include "kestrel.h"

#include <cstdint>
#include <vector>

namespace krel::effects {

// The arrays of an effect as the engine allocated them, with their lengths. Drawing reads
// these, not the public fields, so an application that rewrites a field cannot make the
// engine run past an array.
struct Arrays {
    TParticle* particles = nullptr;
    uint32_t particleCount = 0;
    TKrelPoint* shape = nullptr;
    uint32_t shapeCount = 0;
    TThorPart* branches = nullptr;
    uint32_t branchCount = 0;
    float* offsets = nullptr; // branchCount slices of `vertices` values, one per branch
    uint32_t vertices = 0;
};

// Sizes of a new effect's arrays.
struct ArraySizes {
    uint64_t particles = 0;
    uint64_t shape = 0;
    uint64_t branches = 0;
    uint64_t vertices = 0; // per branch
};

// Appends a new zero-filled effect of `type` with its arrays (zero-filled) to the effect list,
// LastTime set to the engine time. Nil, with nothing created, when an array is larger than the
// engine allows or memory runs out.
PEffect NewEffect(TEffectType type, const ArraySizes& sizes);
const Arrays& ArraysOf(const TEffect& effect);

// True when the effect was deleted during the current drawing pass, or the engine stopped
// running: a kind stops working on it after a callback returns.
bool Gone(const TEffect& effect);

// The effect list in its current order (for the tests).
const std::vector<PEffect>& List();

// One drawing call: the effect origin, the clock, and the owner.
struct Pass {
    float cx = 0, cy = 0;
    uint32_t now = 0;
    uint32_t step = 0;
    const OwnerFields* owner = nullptr;
    const void* record = nullptr;
    uint8_t parentKind = 0;
};

void DrawHalo(TEffect& e, const Pass& pass);
void DrawFire(TEffect& e, const Pass& pass);
void DrawFireEx(TEffect& e, const Pass& pass);
void DrawParticles(TEffect& e, const Pass& pass);
void DrawBlur(TEffect& e, const Pass& pass);
void DrawThor(TEffect& e, const Pass& pass);

// Particle-pool rules.
// The emission tick: when the effect's Interval has passed since LastTime, LastTime becomes
// now and the result is true; time beyond the interval is not carried over.
inline bool Tick(TEffect& e, uint32_t now) {
    if (uint32_t(now - e.LastTime) < e.Interval) return false;
    e.LastTime = now;
    return true;
}
// Age fraction of a particle (may exceed 1 in its last frame).
inline float AgeFraction(const TParticle& p, uint32_t now, uint32_t life) {
    const uint32_t age = now - p.BirthTime;
    if (life == 0) return age == 0 ? 0.0f : 1.0f;
    return float(age) / float(life);
}
inline bool Expired(const TParticle& p, uint32_t now) {
    return uint32_t(now - p.BirthTime) > p.Life;
}
// The ring slot of the next emission; NextIndex advances and wraps. `count` is not 0.
inline TParticle& TakeRingSlot(TEffect& e, TParticle* pool, uint32_t count) {
    if (e.NextIndex >= count) e.NextIndex = 0;
    TParticle& p = pool[e.NextIndex];
    e.NextIndex = e.NextIndex + 1 == count ? 0 : e.NextIndex + 1;
    return p;
}

// The corners of a textured quad of half-size s about a particle, in the order its texture
// coordinates (0, 1), (0, 0), (1, 0), (1, 1) go to.
inline void QuadCorners(TKrelPoint* out, float s) {
    out[0] = TKrelPoint{-s, -s};
    out[1] = TKrelPoint{-s, s};
    out[2] = TKrelPoint{s, s};
    out[3] = TKrelPoint{s, -s};
}

// GL state around untextured gradient drawing: smooth shading, blending and the alpha test on
// (texturing off), and back to flat shading with blending and the alpha test off.
void BeginGradients();
void EndGradients();

} // namespace krel::effects
