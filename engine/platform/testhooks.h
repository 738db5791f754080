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

} // namespace krel::plat::test
