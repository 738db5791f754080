// The layer's own connections to the X server: a lost connection never ends the process (Xlib's
// default ends it), and X errors of these connections are noted, never fatal. Internal to the
// platform layer.
#pragma once

#include <atomic>

struct _XDisplay;

namespace krel::plat {

// From now on, losing `display`'s connection sets `*lost` and the caller's Xlib call returns
// (every later request on it does nothing) instead of the process ending; the losses of other
// connections go to the I/O error handler they had. Errors of requests on it go to the layer's
// error handler once the window system runs, which notes them.
void KeepConnection(_XDisplay* display, std::atomic<bool>* lost);
// Forgets a connection before it is closed.
void ForgetConnection(_XDisplay* display);
// Puts back the I/O error handler of before the first KeepConnection (for the library's
// unload, once the kept connections are closed).
void LetConnectionsGo();
// True for a connection of KeepConnection.
bool IsKeptConnection(_XDisplay* display);

} // namespace krel::plat
