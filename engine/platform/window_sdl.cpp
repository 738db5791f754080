// The engine window over SDL2 and X11: top-level and child windows, showing, styles, display
// modes and destruction.
#include "engine/platform/input_devices.h"
#include "engine/platform/pointer.h"
#include "engine/platform/sdl_internal.h"
#include "engine/platform/xconnections.h"
#include "kestrel_platform.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace krel::plat {
namespace {

SDL_Window* g_window = nullptr;
uint32_t g_windowId = 0; // X11 id of g_window
bool g_popup = false;
bool g_modeRequested = false; // SetDisplayMode for the next pop-up window
int g_modeWidth = 0, g_modeHeight = 0;
bool g_fullscreenMode = false;     // the window holds a display mode of its own
SDL_Rect g_normalRect{0, 0, 0, 0}; // overlapped-window rectangle kept while a pop-up
bool g_child = false;              // the window is a child of a host's window
bool g_destroyed = false;          // the X server destroyed the window (with its parent)
bool g_hostVideo = false;          // the host application started SDL's video itself
bool g_windowSystem = false;       // StartWindowSystem ran
std::string g_startError;          // why the last StartWindowSystem failed
// The display connection went away (the X server ended or closed it); set by Xlib's I/O error
// path on whichever thread met it.
std::atomic<bool> g_connectionLost{false};

bool g_xError = false;
int TrapXError(Display*, XErrorEvent*) {
    g_xError = true;
    return 0;
}

// Errors of the engine's own display connection are recorded, never fatal: a host may destroy
// the engine window under it at any time. Other connections keep the handler they had.
Display* g_display = nullptr;
XErrorHandler g_previousXHandler = nullptr;
int RecordXError(Display* dpy, XErrorEvent* e) {
    if (dpy == g_display || IsKeptConnection(dpy) || !g_previousXHandler) {
        g_xError = true;
        return 0;
    }
    return g_previousXHandler(dpy, e);
}

void AdoptWindow(SDL_Window* win, bool child) {
    g_window = win;
    g_windowId = 0;
    g_child = child;
    g_destroyed = false;
    Window xid = 0;
    if (Display* dpy = win ? XDisplayOf(win, &xid) : nullptr) {
        g_windowId = uint32_t(xid);
        g_display = dpy;
        KeepConnection(dpy, &g_connectionLost); // a lost server ends the loop, not the process
        // Told when the X server destroys the window, for instance with its parent.
        XWindowAttributes attrs;
        if (XGetWindowAttributes(dpy, xid, &attrs))
            XSelectInput(dpy, xid, attrs.your_event_mask | StructureNotifyMask);
    }
    SetEventSharing(child && g_hostVideo);
    SyncLockKeys();
}

// Leaves a display mode of the window's own: the desktop's mode comes back.
void LeaveFullscreen() {
    if (g_window && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN))
        SDL_SetWindowFullscreen(g_window, 0);
    g_fullscreenMode = false;
}

// SDL hides a window before destroying it and waits for the X server's UnmapNotify, which never
// comes for a window the server has destroyed already (with a host's parent window): such a
// window finds that event in Xlib's queue.
void DestroySDLWindow(SDL_Window* win) {
    Window xid = 0;
    if (Display* dpy = XDisplayOf(win, &xid)) {
        XSync(dpy, False);
        g_xError = false;
        XErrorHandler previous = XSetErrorHandler(TrapXError);
        XWindowAttributes attrs;
        const bool gone = !XGetWindowAttributes(dpy, xid, &attrs) || g_xError;
        XSetErrorHandler(previous);
        if (gone) {
            XEvent unmap{};
            unmap.xunmap.type = UnmapNotify;
            unmap.xunmap.display = dpy;
            unmap.xunmap.event = unmap.xunmap.window = xid;
            XPutBackEvent(dpy, &unmap);
        }
    }
    SDL_DestroyWindow(win);
}

// Destroyed at exit or when the library is unloaded.
struct RestoreAtExit {
    ~RestoreAtExit() {
        if (g_fullscreenMode) LeaveFullscreen();
    }
};

// Marks the (not yet shown) window full screen for a window manager, so that panels do not
// stay above it; a window manager reads the mark when the window is shown.
void MarkFullScreen() {
    unsigned long xid = 0;
    Display* dpy = XDisplayOf(g_window, &xid);
    if (!dpy) return;
    Atom fullscreen = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(dpy, xid, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&fullscreen), 1);
    XFlush(dpy);
}

void CoverDisplay() {
    SDL_Rect bounds;
    int display = SDL_GetWindowDisplayIndex(g_window);
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
    SDL_SetWindowPosition(g_window, bounds.x, bounds.y);
    SDL_SetWindowSize(g_window, bounds.w, bounds.h);
}

} // namespace

SDL_Window* EngineWindow() {
    return g_window;
}

Display* XDisplayOf(SDL_Window* w, unsigned long* xid) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    if (xid) *xid = info.info.x11.window;
    return info.info.x11.display;
}

// ---- Window system ---------------------------------------------------------------------------

// Why SDL's video could not start, in the user's terms.
std::string DisplayProblem() {
    const char* display = std::getenv("DISPLAY");
    std::string why = display && *display
                          ? std::string("cannot open the display \"") + display + "\""
                          : std::string("no display, DISPLAY is not set");
    return why + " (" + SDL_GetError() + ")";
}

bool StartWindowSystem() {
    if (g_windowSystem && !g_connectionLost) return true;
    // After a lost connection the window system stays down for the rest of the process: taking
    // SDL's video down would meet a connection of SDL's own to the lost server, for which Xlib
    // ends the process.
    if (g_windowSystem) {
        g_startError = "the connection to the X server was lost";
        return false;
    }
    g_startError.clear();
    // A host application may have started SDL's video itself; the engine still sets up what it
    // needs beside it.
    g_hostVideo = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    setenv("SDL_VIDEO_X11_WMCLASS", "KrelApp", 0); // the engine window's class name
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A full-screen window stays up when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (!g_hostVideo) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            g_startError = DisplayProblem();
            return false;
        }
    }
    g_windowSystem = true;
    g_connectionLost = false;
    g_previousXHandler = XSetErrorHandler(RecordXError);
    StartMessages();
    StartInputDevices();
    return true;
}

const std::string& WindowSystemError() {
    return g_startError;
}

void StopWindowSystem() {
    if (!g_windowSystem) return;
    g_windowSystem = false;
    DiscardWindow(); // errors of a window the X server destroyed already are still recorded
    StopMessages();
    // After a lost connection SDL's video stays as it is (see StartWindowSystem).
    if (!g_hostVideo && !g_connectionLost) SDL_Quit();
    ForgetConnection(g_display);
    g_display = nullptr;
    g_connectionLost = false;
    // Xlib keeps no handler of code that may be unloaded; one installed after it stays.
    XErrorHandler current = XSetErrorHandler(g_previousXHandler);
    if (current != RecordXError) XSetErrorHandler(current);
    ClosePointerConnection();
    LetConnectionsGo();
}

bool TestDisplayMode(int width, int height) {
    int display = 0;
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w == width && mode.h == height)
            return true;
    }
    return false;
}

void SetDisplayMode(int width, int height) {
    g_modeRequested = true;
    g_modeWidth = width;
    g_modeHeight = height;
}

uint32_t CreateTopWindow(int x, int y, int w, int h, const char* caption, bool popup) {
    DiscardWindow();
    // A display-mode request serves this window only.
    const bool switchMode = popup && g_modeRequested;
    g_modeRequested = false;
    Uint32 flags = SDL_WINDOW_HIDDEN | (popup ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE);
    SDL_Window* win =
        CreateGLWindow(caption ? caption : "", x, y, w > 0 ? w : 1, h > 0 ? h : 1, flags);
    if (!win) return 0;
    AdoptWindow(win, false);
    g_popup = popup;
    g_normalRect = SDL_Rect{x, y, w, h};
    if (popup) {
        // From the display's top-left corner, whether or not a window manager places it.
        CoverDisplay();
        if (switchMode) {
            SDL_DisplayMode mode{};
            mode.w = g_modeWidth;
            mode.h = g_modeHeight;
            SDL_SetWindowDisplayMode(win, &mode);
            g_fullscreenMode = SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN) == 0;
            // The switched mode goes back however the program ends.
            static const RestoreAtExit restoreAtExit;
            (void)restoreAtExit;
        } else {
            SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        MarkFullScreen();
    }
    SendMessage(WM_CREATE, 0, 0);
    int cw = 0, ch = 0;
    SDL_GetWindowSize(win, &cw, &ch);
    SendMessage(WM_SIZE, SIZE_RESTORED, PackXY(cw, ch));
    return g_windowId;
}

uint32_t CreateChildWindow(uint32_t parent, int x, int y, int w, int h) {
    DiscardWindow();
    g_modeRequested = false;
    SDL_Window* win = CreateGLWindow("", 0, 0, w > 0 ? w : 1, h > 0 ? h : 1,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (!win) return 0;
    Window xid = 0;
    Display* dpy = XDisplayOf(win, &xid);
    // A parent id that names no window must not end the process through Xlib's default
    // error handler: trap the errors of these requests.
    bool ok = dpy != nullptr && parent != 0;
    if (ok) {
        XSync(dpy, False);
        g_xError = false;
        XErrorHandler previous = XSetErrorHandler(TrapXError);
        XWindowAttributes attrs;
        ok = XGetWindowAttributes(dpy, Window(parent), &attrs) != 0 && !g_xError;
        if (ok) {
            XReparentWindow(dpy, xid, Window(parent), x, y);
            XSync(dpy, False);
            ok = !g_xError;
        }
        XSetErrorHandler(previous);
    }
    if (!ok) {
        SDL_DestroyWindow(win);
        return 0;
    }
    AdoptWindow(win, true);
    g_popup = false;
    SendMessage(WM_CREATE, 0, 0);
    SendMessage(WM_SIZE, SIZE_RESTORED, PackXY(w, h));
    return g_windowId;
}

uint32_t WindowHandle() {
    return g_window ? g_windowId : 0;
}

void ShowWindow(ShowMode mode) {
    if (!g_window) return;
    if (g_child) {
        // Mapped without activating it: SDL's own showing hands a window the keyboard focus
        // when no window manager runs, and a child window must leave it with the host.
        unsigned long xid = 0;
        if (Display* dpy = XDisplayOf(g_window, &xid)) {
            XMapWindow(dpy, xid);
            XFlush(dpy);
        }
        return;
    }
    switch (mode) {
    case ShowMode::Show:
        SDL_ShowWindow(g_window);
        if (g_popup && !g_fullscreenMode) CoverDisplay();
        break;
    case ShowMode::Maximized:
        SDL_ShowWindow(g_window);
        SDL_MaximizeWindow(g_window);
        if (g_popup) CoverDisplay();
        break;
    case ShowMode::Normal:
        SDL_ShowWindow(g_window);
        SDL_RestoreWindow(g_window);
        break;
    }
    SDL_RaiseWindow(g_window);
    // A shown window takes the keyboard focus, which reports the activation.
    SDL_SetWindowInputFocus(g_window);
}

void TakeFocusOnClick() {
    if (g_window && g_child && !g_destroyed) SDL_SetWindowInputFocus(g_window);
}

void MarkWindowDestroyed() {
    g_destroyed = true;
}

bool WindowUsable() {
    return g_window && !g_destroyed;
}

bool TakeLostWindow() {
    if (!g_connectionLost || !WindowUsable()) return false;
    g_destroyed = true; // nothing is drawn into it or asked of it any more
    return true;
}

bool ConnectionLost() {
    return g_connectionLost;
}

void SetTopMost(bool topmost) {
    if (g_window) SDL_SetWindowAlwaysOnTop(g_window, topmost ? SDL_TRUE : SDL_FALSE);
}

void SetPopupStyle(bool popup) {
    if (!g_window || popup == g_popup) return;
    if (popup) {
        SDL_GetWindowPosition(g_window, &g_normalRect.x, &g_normalRect.y);
        SDL_GetWindowSize(g_window, &g_normalRect.w, &g_normalRect.h);
        SDL_SetWindowBordered(g_window, SDL_FALSE);
        SDL_SetWindowResizable(g_window, SDL_FALSE);
        CoverDisplay();
    } else {
        // Leaving the display mode of its own brings the desktop's mode back on this
        // platform.
        LeaveFullscreen();
        SDL_SetWindowBordered(g_window, SDL_TRUE);
        SDL_SetWindowResizable(g_window, SDL_TRUE);
        SDL_SetWindowSize(g_window, g_normalRect.w, g_normalRect.h);
        SDL_SetWindowPosition(g_window, g_normalRect.x, g_normalRect.y);
    }
    g_popup = popup;
}

void ShowSystemCursor(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void GetClientSize(int& width, int& height) {
    width = height = 0;
    if (g_window) SDL_GetWindowSize(g_window, &width, &height);
}

void DestroyWindow() {
    if (!g_window) return;
    SendMessage(WM_DESTROY, 0, 0);
    DiscardWindow();
}

void DiscardWindow() {
    DeleteGLContext();
    if (!g_destroyed) LeaveFullscreen();
    if (g_window) DestroySDLWindow(g_window);
    g_window = nullptr;
    g_windowId = 0;
    g_fullscreenMode = false;
    g_child = g_destroyed = false;
    SetEventSharing(false);
}

} // namespace krel::plat
