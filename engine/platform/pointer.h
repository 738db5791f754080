// Where the mouse pointer is now, asked of the window system (not taken from the last mouse
// message).
#pragma once

namespace krel::plat {

// The pointer's position in the engine window's client area, in pixels with y from the top
// (negative or beyond the size when it is outside). False without a window or when the window
// system cannot tell.
bool PointerPosition(int& x, int& y);
// Closes the connection the position is asked on (for the library's unload).
void ClosePointerConnection();

} // namespace krel::plat
