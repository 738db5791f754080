// Stand-in for the effect pass until the effect kinds exist: there is nothing to draw. This
// file goes when the effects module defines DrawSlots.
#include "engine/effects/effect_pass.h"

namespace krel::effects {

void DrawSlots(OwnerFields*, const void*, uint8_t, bool) {}

} // namespace krel::effects
