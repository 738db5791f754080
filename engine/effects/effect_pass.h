// The drawing pass through which an owner (a sprite, or the cursor) draws the effects hung into
// its three slots.
#pragma once

#include "kestrel.h"

#include <cstddef>
#include <cstdint>

namespace krel::effects {

// What the effect pass reads of an owner: fields 3 to 10 of the sprite header, which the cursor
// record carries in the same order and layout from its first field.
struct OwnerFields {
    float X;
    float Y;
    float Width;
    float Height;
    uint8_t Layer;
    PTexture Texture;
    uint8_t UseEffects;
    PEffect Effects[3];
};
static_assert(offsetof(OwnerFields, Effects) ==
              offsetof(TEasySprite, Effects) - offsetof(TEasySprite, X));

// The owner fields of a record that begins with the sprite header.
template <typename Record>
OwnerFields* FieldsOf(Record* record) {
    return reinterpret_cast<OwnerFields*>(&record->X);
}

// Draws, slot 0, 1, 2 in that order, every effect of the list in the owner's slots whose Behind
// field equals `behind`, and advances it. `record` is the owner record itself (read by the kinds
// that depend on the owner's kind); `parentKind` is a TParentSpriteType value (pstEasySprite ..
// pstUserObject; the cursor passes pstEasySprite). Callers call it only when UseEffects is set.
// The pass ends early when a callback tore the engine down or when `ownerGone(record)` says a
// callback deleted the owner.
void DrawSlots(OwnerFields* owner, const void* record, uint8_t parentKind, bool behind,
               bool (*ownerGone)(const void* record) = nullptr);

} // namespace krel::effects
