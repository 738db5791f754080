// The four out ports: viewports with a world window, a layer range and frame statistics.
#pragma once

#include "kestrel.h"

namespace krel::outports {

// Entry `index` (0..3) of the out-port table.
TOutPort& At(int index);
// The out port being drawn (or drawn last).
TOutPort& Current();
// Number of enabled out ports.
int Count();
// Resets the table to the main out port covering the client area (context creation).
void Reset(int clientWidth, int clientHeight);
// Rescales every enabled out port from the stored client size to the new one and stores it.
void Rescale(int newWidth, int newHeight);
// The client size the out ports were last laid out for.
void ClientSize(int& width, int& height);
// Sets viewport, scissor rectangle and world window of an out port.
void Apply(const TOutPort& port);

} // namespace krel::outports
