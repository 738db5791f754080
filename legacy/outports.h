// The legacy build's four out ports (the legacy record has no layer range).
#pragma once

#include "engine/frame/build.h"
#include "kestrel_legacy.h"

namespace krel::legacy::outports {

// The out port being drawn (or drawn last).
TOutPort& Current();
// The table's hooks for the shared frame.
OutPortHooks Hooks();
// World point of a client pixel: X / client width x Right and Y / client height x Bottom of the
// main out port.
void WorldPoint(int x, int y, float& wx, float& wy);

} // namespace krel::legacy::outports
