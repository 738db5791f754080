// The input thread and the writes into the engine's input record, shared by both builds of
// the library: each build has a record of its own with the same fields in another order, and
// tells this module where they are (Fields).
#pragma once

#include "engine/frame/timers.h"
#include "kestrel_types.h"

#include <cstdint>

namespace krel::input {

// The fields of the build's input record, by address. The device mouse movements are signed
// 32-bit values in the legacy record and their two's-complement LongWords in the current one;
// both are written here as unsigned 32-bit words.
struct RecordFields {
    uint8_t* keys; // 256 entries
    uint32_t* mouseDX;
    uint32_t* mouseDY;
    uint32_t* mouseWheel;
    uint8_t* diMouseLeft;
    uint8_t* diMouseRight;
    uint8_t* joystickPresent;
    uint16_t* mouseX;
    uint16_t* mouseY;
    uint8_t* mouseLeft;
    uint8_t* mouseRight;
    DIJOYSTATE2* joystick;
};
// The input record of the build that links this module; each build defines it once.
const RecordFields& Fields();

// Refreshes Keys from the window system's key states.
void RefreshKeyStates();
// Bracket the inputs callback on the render thread: BeginInputsCall refreshes Keys with the
// virtual-key states (with `refreshKeys`) and keeps the input thread from writing the record
// until EndInputsCall, so the callback never sees a field change under it; the input thread's
// next poll writes the record only after the call has read it.
void BeginInputsCall(bool refreshKeys);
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
