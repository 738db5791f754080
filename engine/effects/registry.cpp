// The effect list, creation and deletion of effect records, and the drawing pass through which
// an owner draws the effects in its slots.
#include "engine/effects/effects.h"

#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/frame/lifetime.h"
#include "engine/frame/live_list.h"

#include <GL/gl.h>

#include <cstdlib>
#include <new>

namespace krel::effects {
namespace {

// The largest array the engine makes for one effect: far beyond any scene, well short of an
// allocation that would take the machine down.
constexpr uint64_t kMaxArrayBytes = uint64_t(256) << 20;

// An effect record with what the engine keeps beside it (a record of lifetime::NewRecord). The
// public record comes first, so a PEffect is the block's address.
struct Block {
    TEffect effect;
    Arrays arrays;
    bool deleted = false; // off the list; freed when the running walk ends
};
static_assert(offsetof(Block, effect) == 0);

LiveList<TEffect> g_list;

Block* BlockOf(const TEffect* e) {
    return reinterpret_cast<Block*>(const_cast<TEffect*>(e));
}

// Frees an effect's arrays (its block goes with the record).
void FreeArrays(void* block) {
    Arrays& a = static_cast<Block*>(block)->arrays;
    std::free(a.particles);
    std::free(a.shape);
    std::free(a.branches);
    std::free(a.offsets);
}

// Retires an effect taken off the list: a callback of the effect being drawn may be the one
// deleting it.
void Release(PEffect e) {
    BlockOf(e)->deleted = true;
    lifetime::RetireRecord(e, FreeArrays);
}

// True when `e` is an effect of the list (a slot may hold a deleted one).
bool Listed(const TEffect* e) {
    return g_list.Contains(e);
}

// A zero-filled array of `count` elements; false when it may not or cannot be made.
template <typename T>
bool MakeArray(uint64_t count, T*& out) {
    out = nullptr;
    if (count == 0) return true;
    if (count > kMaxArrayBytes / sizeof(T)) return false;
    out = static_cast<T*>(std::calloc(size_t(count), sizeof(T)));
    return out != nullptr;
}

void DrawEffect(TEffect& e, const OwnerFields& owner, const void* record, uint8_t parentKind) {
    Pass pass;
    pass.cx = owner.X + owner.Width / 2 + e.Offset.x;
    pass.cy = owner.Y + owner.Height / 2 + e.Offset.y;
    pass.now = EngineTime();
    pass.step = FrameStep();
    pass.owner = &owner;
    pass.record = record;
    pass.parentKind = parentKind;
    switch (e.EffectType) {
    case etHalo:
        DrawHalo(e, pass);
        break;
    case etFire:
        DrawFire(e, pass);
        break;
    case etFireEx:
        DrawFireEx(e, pass);
        break;
    case etParticles:
        DrawParticles(e, pass);
        break;
    case etBlur:
        DrawBlur(e, pass);
        break;
    case etThor:
        DrawThor(e, pass);
        break;
    default: // etTail and unknown kinds draw nothing
        break;
    }
}

} // namespace

PEffect NewEffect(TEffectType type, const ArraySizes& sizes) {
    void* record = lifetime::NewRecord(sizeof(Block), lifetime::kEffectRecord);
    if (!record) return nullptr;
    Block* b = new (record) Block{};
    Arrays& a = b->arrays;
    const bool made = MakeArray(sizes.particles, a.particles) && MakeArray(sizes.shape, a.shape) &&
                      MakeArray(sizes.branches, a.branches) &&
                      (sizes.branches == 0 || sizes.vertices <= UINT32_MAX) &&
                      MakeArray(sizes.branches * sizes.vertices, a.offsets);
    bool listed = false;
    if (made) {
        try {
            g_list.Append(&b->effect);
            listed = true;
        } catch (const std::bad_alloc&) {
        }
    }
    if (!listed) {
        FreeArrays(b);
        lifetime::FreeRecord(b);
        return nullptr;
    }
    a.particleCount = uint32_t(sizes.particles);
    a.shapeCount = uint32_t(sizes.shape);
    a.branchCount = uint32_t(sizes.branches);
    a.vertices = uint32_t(sizes.vertices);
    TEffect& e = b->effect;
    e.EffectType = type;
    e.Particles = a.particles;
    e.Shape = a.shape;
    e.Branches = a.branches;
    for (uint32_t i = 0; i < a.branchCount; ++i)
        a.branches[i].Offsets = a.vertices ? a.offsets + size_t(i) * a.vertices : nullptr;
    e.LastTime = EngineTime();
    return &e;
}

const Arrays& ArraysOf(const TEffect& e) {
    return BlockOf(&e)->arrays;
}

bool Gone(const TEffect& e) {
    return BlockOf(&e)->deleted || lifetime::Stopped();
}

const std::vector<PEffect>& List() {
    return g_list.Items();
}

void BeginGradients() {
    gl::Disable(gl::Cap::Texture2D);
    gl::ShadeModel(GL_SMOOTH);
    gl::Enable(gl::Cap::Blend);
    gl::Enable(gl::Cap::AlphaTest);
}

void EndGradients() {
    gl::Disable(gl::Cap::Blend);
    gl::Disable(gl::Cap::AlphaTest);
    gl::ShadeModel(GL_FLAT);
}

void DrawSlots(OwnerFields* owner, const void* record, uint8_t parentKind, bool behind,
               bool (*ownerGone)(const void* record)) {
    lifetime::WalkScope walk;
    // Slots are read afresh each time: a callback may change them. An effect that is no longer
    // on the list (deleted or cleared, by a callback or before) is not read.
    for (int slot = 0; slot < 3; ++slot) {
        PEffect e = owner->Effects[slot];
        if (!e || !Listed(e) || (e->Behind != 0) != behind) continue;
        DrawEffect(*e, *owner, record, parentKind);
        if (lifetime::Stopped() || (ownerGone && ownerGone(record))) return;
    }
}

} // namespace krel::effects

using namespace krel::effects;

extern "C" {

KREL_API void krelDeleteEffect(PEffect Effect) {
    // Nil, or not a live effect: ignored.
    if (g_list.Remove(Effect)) Release(Effect);
}

KREL_API void krelClearEffects(void) {
    for (PEffect e : g_list.TakeAll())
        Release(e);
}

} // extern "C"
