// The legacy build's four out ports (the legacy record has no layer range).
#pragma once

#include "kestrel_legacy.h"

namespace krel::legacy::outports {

// Entry `index` (0..3) of the out-port table.
TOutPort& At(int index);
// The out port being drawn (or drawn last).
TOutPort& Current();
// Number of enabled out ports.
int Count();
// Resets the table to the main out port covering the client area (context creation).
void Reset(int clientWidth, int clientHeight);
// Rescales every enabled out port to the new client size (factors in single precision).
void Rescale(int newWidth, int newHeight);
// Viewport, scissor rectangle and world window of an out port.
void Apply(const TOutPort& port);
// Frame statistics of an out port at tick count `now`; false when its frame interval has not
// elapsed since its last frame.
bool BeginFrame(TOutPort& port, uint32_t now);
// World point of a client pixel: X / client width x Right and Y / client height x Bottom of the
// main out port.
void WorldPoint(int x, int y, float& wx, float& wy);

} // namespace krel::legacy::outports
