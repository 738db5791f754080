// The legacy build's sprite lists (one per kind) and their drawing by z level.
#pragma once

#include <cstdint>

namespace krel::legacy::sprites {

// Number of z levels the frame draws (0 up to this - 1, counted in a byte); 3 at load.
uint8_t ZLevelsCount();

// Draw every record of the kind whose ZLevel is `z`, in list order.
void DrawEasySprites(uint8_t z);
void DrawExSprites(uint8_t z);
void DrawAnimSprites(uint8_t z);
void DrawUserObjects(uint8_t z);

// True when `record` is a sprite of the easy, extended or animated list.
bool IsListedSprite(const void* record);

} // namespace krel::legacy::sprites
