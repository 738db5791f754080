// The engine window, its rendering context and its window procedure, shared by both builds.
#pragma once

#include <cstdint>

namespace krel::window {

// Full-screen display switch for krelInit, with its log line.
void ChangeDisplayMode(int width, int height);
// Creates the top-level window (krelInit) or the child window (krelInit2, parent != 0).
uint32_t CreateEngineWindow(bool child, uint32_t parent, int x, int y, int w, int h,
                            const char* caption, bool popup);
// Creates and configures the rendering context; false (and logged) when none can be made.
bool CreateGLContext();
// Detects swap control and, where the build asks for them, driver texture compression and
// S3TC; sets the frame's flags.
void LoadExtensions();
void SetSwapInterval(int interval);
// Releases the rendering context; a second call does nothing.
void ReleaseGLContext();
// The window procedure.
int32_t EngineWindowProc(uint32_t msg, int32_t wparam, int32_t lparam);

} // namespace krel::window
