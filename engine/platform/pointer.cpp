// The pointer position, queried from the X server on a connection of its own, so that it does
// not depend on the window system's event queue.
#include "engine/platform/pointer.h"

#include "engine/platform/platform.h"

#include <X11/Xlib.h>

#include <mutex>

namespace krel::plat {

bool PointerPosition(int& x, int& y) {
    static std::once_flag once;
    static Display* display = nullptr;
    std::call_once(once, [] { display = XOpenDisplay(nullptr); });
    const uint32_t window = WindowHandle();
    if (!display || window == 0) return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display, Window(window), &root, &child, &rootX, &rootY, &winX, &winY, &mask))
        return false;
    x = winX;
    y = winY;
    return true;
}

} // namespace krel::plat
