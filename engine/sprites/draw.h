// Drawing of the records on the layers and the frame animation of animated sprites.
#pragma once

#include "kestrel.h"

#include <cstdint>

namespace krel::sprites {

// Draws every record of `layer` in slot order, each by the routine of its kind. Records placed
// on the layer while it is drawn beyond its length at the start appear from the next frame;
// records tagged 7 or more, and layers outside 0..31, draw nothing.
void DrawLayer(int layer);

void DrawEasySprite(PEasySprite sprite);
void DrawSpriteEx(PSpriteEx sprite);
// Steps the animation on the engine clock, then draws the current frame; nothing at all
// without a texture.
void DrawAnimSprite(PAnimSprite sprite);
void DrawUserObject(PUserObject object);

} // namespace krel::sprites
