// What the legacy build's engine window and rendering context do differently.
#pragma once

#include "engine/frame/build.h"

namespace krel::legacy::window {

// The legacy window's rules and GUI handlers for the shared window procedure.
WindowRules Rules();

} // namespace krel::legacy::window
