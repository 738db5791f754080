// The legacy build's luminescence effect and its effect list.
#pragma once

#include "kestrel_legacy.h"

#include <cstdint>

namespace krel::legacy::effects {

// Kind of an owner handed to DrawEffect (not used by the luminescence).
enum ParentKind : uint8_t { pstEasySprite, pstSpriteEx };

// The fields of an owner that the effect reads: the common fields of the legacy easy, extended
// and animated sprites.
struct Owner {
    float X, Y, Width, Height;
    uint8_t ZLevel;
    PTexture Texture;
    uint8_t UseEffects;
    PEffect Effects[3];
};

// Draws the effect in slot `slot` (0..2) of the owner around the owner's centre: a
// luminescence as a smooth triangle fan from CenterColor at the centre to EdgeColor at the rim,
// blended; any other kind draws nothing. Texturing must be off.
void DrawEffect(const Owner& owner, ParentKind kind, int slot);
// The effect passes of an owner: when its UseEffects is set, the non-nil effects of slots 0, 1,
// 2 whose Behind equals `behind`.
void DrawEffects(const Owner& owner, ParentKind kind, bool behind);

// True when `effect` is in the effect list.
bool IsListedEffect(const TEffect* effect);

// The owner fields of a sprite record that begins with the common fields.
template <class Sprite>
const Owner& OwnerOf(const Sprite& sprite) {
    return reinterpret_cast<const Owner&>(sprite);
}

} // namespace krel::legacy::effects
