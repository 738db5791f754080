// Short screen effects: the frame runs them before and after the layers and drops them at
// teardown.
#pragma once

#include "kestrel.h"

#include <cstddef>

namespace krel::effects {

// Runs the short effects of one pass of the current out port's frame: `beforeSprites` set
// right after the clear, clear after the layers and the cursor.
void RunShortEffects(bool beforeSprites);
// Releases the table at teardown (krelClearShortEffects without restoring a shaken view).
void TearDownShortEffects();

// Records in the table (for the tests), and record `index` of it.
size_t ShortEffectCount();
PShortEffect ShortEffectAt(size_t index);

} // namespace krel::effects
