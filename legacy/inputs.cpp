// The legacy build's input record (the joystick before the window's mouse fields, signed device
// mouse movements), which the shared input code writes field by field.
#include "engine/input/input.h"
#include "kestrel_legacy.h"

namespace krel::input {
namespace {

TInputs g_inputs{};

const RecordFields g_fields = {
    g_inputs.Keys,
    reinterpret_cast<uint32_t*>(&g_inputs.MouseDX),
    reinterpret_cast<uint32_t*>(&g_inputs.MouseDY),
    reinterpret_cast<uint32_t*>(&g_inputs.MouseWheel),
    &g_inputs.DIMouseLeft,
    &g_inputs.DIMouseRight,
    &g_inputs.JoystickPresent,
    &g_inputs.MouseX,
    &g_inputs.MouseY,
    &g_inputs.MouseLeft,
    &g_inputs.MouseRight,
    &g_inputs.Joystick,
};

} // namespace

const RecordFields& Fields() {
    return g_fields;
}

} // namespace krel::input

extern "C" KREL_API PInputs krelGetInputs(void) {
    return &krel::input::g_inputs;
}
