// The system mouse read the way the device reports it, wherever the pointer is: the X input
// extension's raw events (XI2) on the root window, on a display connection of its own. Internal
// to the platform layer; a reader belongs to the thread that opened it.
#pragma once

#include "engine/platform/platform.h"

namespace krel::plat {

struct RawMouse;

// Opens a reader. nullptr when no display can be opened or the X server has no XI2 raw
// events (or the tests turned them off): the caller then reads the engine window's events.
RawMouse* OpenRawMouse();
void CloseRawMouse(RawMouse* mouse);
// Hands every event that arrived since the last call to `take`, oldest first, without waiting:
// relative movements (an absolute device's as the change of its position), buttons 0 (left)
// and 1 (right), 0x80 down, and the wheel, 120 per notch, up positive.
void ReadRawMouse(RawMouse* mouse, void (*take)(void* context, const MouseEvent& event),
                  void* context);
// Drops every event that arrived so far.
void DiscardRawMouse(RawMouse* mouse);

} // namespace krel::plat
