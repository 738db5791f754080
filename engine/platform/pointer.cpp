// The pointer position, queried from the X server on a connection of its own, so that it does
// not depend on the window system's event queue.
#include "engine/platform/pointer.h"

#include "engine/platform/platform.h"
#include "engine/platform/session.h"

#include <X11/Xlib.h>

#include <mutex>

namespace krel::plat {
namespace {

int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

bool AskServer(int& x, int& y) {
    static std::once_flag once;
    static Display* display = nullptr;
    std::call_once(once, [] { display = XOpenDisplay(nullptr); });
    const uint32_t window = WindowHandle();
    if (!display || window == 0) return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    // A window that went away behind the engine's back (an embedding host destroyed it) makes
    // the query fail; the default error handler would end the process.
    const auto previous = XSetErrorHandler(IgnoreError);
    const bool ok = XQueryPointer(display, Window(window), &root, &child, &rootX, &rootY, &winX,
                                  &winY, &mask) != 0;
    XSetErrorHandler(previous);
    if (!ok) return false;
    x = winX;
    y = winY;
    return true;
}

} // namespace

bool PointerPosition(int& x, int& y) {
    if (session::Replaying()) return session::ReplayedPointer(x, y);
    int px = 0, py = 0;
    const bool known = AskServer(px, py);
    session::RecordPointer(known, px, py);
    if (known) x = px, y = py;
    return known;
}

} // namespace krel::plat
