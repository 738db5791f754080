// The pointer position, queried from the X server on a connection of its own, so that it does
// not depend on the window system's event queue.
#include "engine/platform/pointer.h"

#include "engine/platform/platform.h"
#include "engine/platform/session.h"
#include "engine/platform/xconnections.h"

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

namespace krel::plat {
namespace {

int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

std::mutex g_lock;
Display* g_display = nullptr;
std::atomic<bool> g_lost{false};

// The query connection, opened on first use and again after the X server went away.
Display* QueryConnection() {
    if (g_display && g_lost) {
        ForgetConnection(g_display);
        XCloseDisplay(g_display);
        g_display = nullptr;
    }
    if (!g_display) {
        g_lost = false;
        g_display = XOpenDisplay(nullptr);
        KeepConnection(g_display, &g_lost);
    }
    return g_display;
}

bool AskServer(int& x, int& y) {
    const uint32_t window = WindowHandle();
    if (window == 0) return false;
    std::lock_guard<std::mutex> hold(g_lock);
    Display* display = QueryConnection();
    if (!display) return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    // A window that went away behind the engine's back (an embedding host destroyed it) makes
    // the query fail; the default error handler would end the process.
    const auto previous = XSetErrorHandler(IgnoreError);
    const bool ok = XQueryPointer(display, Window(window), &root, &child, &rootX, &rootY, &winX,
                                  &winY, &mask) != 0;
    XSetErrorHandler(previous);
    if (!ok || g_lost) return false;
    x = winX;
    y = winY;
    return true;
}

} // namespace

void ClosePointerConnection() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_display) return;
    ForgetConnection(g_display);
    XCloseDisplay(g_display);
    g_display = nullptr;
}

bool PointerPosition(int& x, int& y) {
    if (session::Replaying()) return session::ReplayedPointer(x, y);
    int px = 0, py = 0;
    const bool known = AskServer(px, py);
    session::RecordPointer(known, px, py);
    if (known) x = px, y = py;
    return known;
}

} // namespace krel::plat
