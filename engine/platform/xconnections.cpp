// The layer's own X connections: kept alive past a lost server, their errors never fatal.
#include "engine/platform/xconnections.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace krel::plat {
namespace {

std::mutex g_lock;
std::vector<Display*> g_kept;
bool g_handlerSet = false;
XIOErrorHandler g_previousHandler = nullptr;

bool Kept(Display* display) {
    std::lock_guard<std::mutex> hold(g_lock);
    return std::find(g_kept.begin(), g_kept.end(), display) != g_kept.end();
}

// Xlib's I/O error handler, for every connection of the process: a kept connection's loss
// returns to Xlib, which then calls the connection's exit handler (NoteLoss); any other
// connection's goes to the handler that was there before (Xlib's own ends the process).
int OnLostConnection(Display* display) {
    if (Kept(display)) return 0;
    return g_previousHandler ? g_previousHandler(display) : 0;
}

// Called by Xlib once a kept connection is gone; returning lets the failed call return.
void NoteLoss(Display*, void* lost) {
    static_cast<std::atomic<bool>*>(lost)->store(true);
}

} // namespace

void KeepConnection(Display* display, std::atomic<bool>* lost) {
    if (!display) return;
    XSetIOErrorExitHandler(display, NoteLoss, lost);
    std::lock_guard<std::mutex> hold(g_lock);
    if (std::find(g_kept.begin(), g_kept.end(), display) == g_kept.end()) g_kept.push_back(display);
    if (!g_handlerSet) {
        g_previousHandler = XSetIOErrorHandler(OnLostConnection);
        g_handlerSet = true;
    }
}

void ForgetConnection(Display* display) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_kept.erase(std::remove(g_kept.begin(), g_kept.end(), display), g_kept.end());
}

bool IsKeptConnection(Display* display) {
    return Kept(display);
}

void LetConnectionsGo() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_handlerSet) return;
    // A handler installed after the layer's stays.
    const XIOErrorHandler current = XSetIOErrorHandler(g_previousHandler);
    if (current != OnLostConnection) XSetIOErrorHandler(current);
    g_handlerSet = false;
}

} // namespace krel::plat
