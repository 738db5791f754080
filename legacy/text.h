// The legacy build's fonts (loaded from a metrics file and an atlas image) and text sprites.
#pragma once

#include <cstdint>

namespace krel::legacy::text {

// Draws every text sprite whose ZLevel is `z` and which has a font with an atlas and text.
void DrawTextSprites(uint8_t z);

} // namespace krel::legacy::text
