// The drawing entry point through which a sprite draws the effects hung into its three slots.
// The effects module defines it; until that module exists, sprite_effects_stub.cpp stands in
// and draws nothing (that file goes when the effects module arrives).
#pragma once

#include <cstdint>

namespace krel::sprites {

// Draws, slot 0, 1, 2 in that order, every effect of `owner` whose Behind field equals
// `behind`. `owner` is a record that begins with the sprite header; `ownerKind` is its
// SpriteType (stEasySprite .. stUserObject, the same values as the parent-sprite kinds).
// Called only for sprites whose UseEffects is set.
void DrawSpriteEffects(void* owner, uint8_t ownerKind, bool behind);

} // namespace krel::sprites
