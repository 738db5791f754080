// The legacy build's engine window, rendering context and window procedure.
#pragma once

#include <cstdint>

namespace krel::legacy::window {

// Creates the top-level window (krelInit) or the child window (krelInit2, child set); the
// window does not report double clicks (its second press is a button-down).
uint32_t CreateEngineWindow(bool child, uint32_t parent, int x, int y, int w, int h,
                            const char* caption, bool popup);
// Creates the rendering context with the legacy initial state; false when none can be made.
bool CreateGLContext();
// Detects swap control and sets the swap interval (1 with optVSync) when it is offered.
void LoadExtensions();
// Releases the rendering context; a second call does nothing.
void ReleaseGLContext();
// The window procedure.
int32_t EngineWindowProc(uint32_t msg, int32_t wparam, int32_t lparam);

} // namespace krel::legacy::window
