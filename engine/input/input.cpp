// The input record: key states, the window's mouse fields, device mouse movement and the
// joystick. The input thread polls the devices once per period and marks the inputs callback
// due for the next frame.
#include "engine/input/input.h"

#include "engine/frame/frame.h"
#include "engine/platform/platform.h"
#include "kestrel_platform.h"

#include <cstring>

namespace krel::input {
namespace {

TInputs g_inputs{};

} // namespace

TInputs& Record() {
    return g_inputs;
}

void RefreshKeyStates() {
    plat::GetKeyboardState(g_inputs.Keys);
}

void MouseUpdate(int32_t wparam, int32_t lparam) {
    g_inputs.MouseX = uint16_t(uint32_t(lparam) & 0xFFFF);
    g_inputs.MouseY = uint16_t(uint32_t(lparam) >> 16);
    g_inputs.MouseLeft = (wparam & MK_LBUTTON) ? 1 : 0;
    g_inputs.MouseRight = (wparam & MK_RBUTTON) ? 1 : 0;
}

void ResetJoystick() {
    g_inputs.JoystickPresent = 0;
}

void RunInputThread(timers::SlotTicket ticket) {
    if (timers::Callback(ticket) != nullptr) {
        while (timers::StillActive(ticket)) {
            plat::Sleep(timers::Interval(ticket));
            if (!timers::StillActive(ticket)) break;
            timers::MarkPending(ticket);
        }
    }
    timers::Release(ticket);
}

} // namespace krel::input

extern "C" KREL_API PInputs krelGetInputs(void) {
    return &krel::input::Record();
}
