// The current build's input record, which the shared input code writes field by field.
#include "engine/input/record.h"

#include "engine/input/input.h"

namespace krel::input {
namespace {

TInputs g_inputs{};

const RecordFields g_fields = {
    g_inputs.Keys,         &g_inputs.MouseDX,      &g_inputs.MouseDY,         &g_inputs.MouseWheel,
    &g_inputs.DIMouseLeft, &g_inputs.DIMouseRight, &g_inputs.JoystickPresent, &g_inputs.MouseX,
    &g_inputs.MouseY,      &g_inputs.MouseLeft,    &g_inputs.MouseRight,      &g_inputs.Joystick,
};

} // namespace

TInputs& Record() {
    return g_inputs;
}

const RecordFields& Fields() {
    return g_fields;
}

} // namespace krel::input

extern "C" KREL_API PInputs krelGetInputs(void) {
    return &krel::input::Record();
}
