// The current build's four out ports: viewports with a world window, a layer range and frame
// statistics.
#pragma once

#include "engine/frame/build.h"
#include "kestrel.h"

namespace krel::outports {

// Entry `index` (0..3) of the out-port table.
TOutPort& At(int index);
// The out port being drawn (or drawn last).
TOutPort& Current();
// The table's hooks for the shared frame.
OutPortHooks Hooks();

} // namespace krel::outports
