// The engine's input record and the input thread.
#pragma once

#include "engine/frame/timers.h"
#include "kestrel.h"

#include <cstdint>

namespace krel::input {

TInputs& Record();
// Refreshes Keys from the window system's key states.
void RefreshKeyStates();
// Bracket the inputs callback on the render thread: BeginInputsCall refreshes Keys with the
// virtual-key states and keeps the input thread from writing Keys until EndInputsCall, so the
// callback never sees the layout change under it.
void BeginInputsCall();
void EndInputsCall();
// Mouse fields of the record from a mouse message.
void MouseUpdate(int32_t wparam, int32_t lparam);
// Clears JoystickPresent (start-up).
void ResetJoystick();
// Zeroes the whole record, as at load (a fresh start after a complete teardown).
void ResetRecord();
// Body of the input thread serving a timer slot; runs on that thread.
void RunInputThread(timers::SlotTicket ticket);

} // namespace krel::input
