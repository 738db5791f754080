// Test hooks of the platform layer: they let the project's tests drive time, the window
// system's messages and the user dialogs deterministically. Not exported from the library.
#pragma once

#include <cstdint>

namespace krel::plat::test {

// Replaces the tick count source; nullptr restores the monotonic clock.
void SetTickSource(uint32_t (*source)());
// Delivers a message as if the window system had sent it: it passes the same translation as
// real events (key messages update the key states) and is dispatched by the message loop.
void InjectMessage(uint32_t msg, int32_t wparam, int32_t lparam);
// Replaces the message box; nullptr restores the real one.
void SetMessageBoxHandler(void (*handler)(const char* text, const char* caption));
// Replaces the beep; nullptr restores the real one.
void SetBeepHandler(void (*handler)(uint32_t frequency, uint32_t ms));
// Makes the next rendering-context creation fail.
void FailNextGLContext();
// Replaces the window system's extension list of the context (a driver that offers less);
// nullptr restores the real one.
void SetWindowSystemExtensions(const char* list);

// Attaches a virtual joystick (one at a time) with `axes` axes, `buttons` buttons and `hats`
// hats, all at rest. False when the window system offers no virtual joysticks.
bool AttachVirtualJoystick(int axes, int buttons, int hats);
// Unplugs the virtual joystick.
void DetachVirtualJoystick();
// Changes the virtual joystick; the change is seen once the window system's events are pumped.
void SetVirtualJoystickAxis(int axis, int16_t value);
void SetVirtualJoystickButton(int button, bool down);
// Hat bits: 1 up, 2 right, 4 down, 8 left; 0 centred.
void SetVirtualJoystickHat(int hat, uint8_t bits);
// Makes the acquired keyboards and mice of every open device set report lost input.
void LoseInputDevices();
// Makes the next OpenInputDevices fail.
void FailNextInputDevices();
// Number of device sets open now.
int OpenInputDeviceSets();
// Makes mice created from now on read as if the X server had no raw device events (the
// fallback: the engine window's pointer events); false restores them.
void DisableRawMouse(bool disabled);

} // namespace krel::plat::test
