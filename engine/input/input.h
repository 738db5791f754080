// The engine's input record and the input thread.
#pragma once

#include "engine/frame/timers.h"
#include "kestrel.h"

#include <cstdint>

namespace krel::input {

TInputs& Record();
// Refreshes Keys from the window system's key states (before each TInputs_proc call).
void RefreshKeyStates();
// Mouse fields of the record from a mouse message.
void MouseUpdate(int32_t wparam, int32_t lparam);
// Clears JoystickPresent (start-up).
void ResetJoystick();
// Body of the input thread serving a timer slot; runs on that thread.
void RunInputThread(timers::SlotTicket ticket);

} // namespace krel::input
