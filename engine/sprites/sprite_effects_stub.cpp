// Stand-in for the effects module's DrawSpriteEffects: no effect kind exists yet, so there is
// nothing to draw. Remove this file when the effects module defines the function.
#include "engine/sprites/sprite_effects.h"

namespace krel::sprites {

void DrawSpriteEffects(void*, uint8_t, bool) {}

} // namespace krel::sprites
