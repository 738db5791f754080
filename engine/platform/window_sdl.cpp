// Window, rendering context, message queue and keyboard state over SDL2 and X11.
//
// SDL delivers events on the thread that pumps them (the thread that created the window).
// PumpEvents is the one place where they become the engine's Windows-style messages; the
// queue it fills also takes messages posted from other threads and messages injected by tests.
#include "engine/platform/input_devices.h"
#include "engine/platform/platform.h"
#include "engine/platform/testhooks.h"
#include "kestrel_platform.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <GL/glx.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace krel::plat {
namespace {

SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
uint32_t g_windowId = 0; // X11 id of g_window
bool g_popup = false;
bool g_modeRequested = false; // SetDisplayMode for the next pop-up window
int g_modeWidth = 0, g_modeHeight = 0;
bool g_fullscreenMode = false;     // the window holds a display mode of its own
SDL_Rect g_normalRect{0, 0, 0, 0}; // overlapped-window rectangle kept while a pop-up
WindowProc g_proc = nullptr;
bool g_failNextContext = false;
Uint32 g_wakeEvent = 0;

std::mutex g_queueLock;
std::deque<Message> g_queue;    // translated messages waiting for GetMessage
std::deque<Message> g_injected; // test messages waiting for translation by the pump
bool g_quitPosted = false;

// Key states by virtual-key code; written by the pump, read from any thread.
std::array<std::atomic<uint8_t>, 256> g_keys{};
std::array<std::atomic<uint8_t>, 256> g_pressedSince{};
uint32_t g_mouseButtons = 0; // MK_* flags as the pump last saw them

Display* XDisplayOf(SDL_Window* w, Window* xid) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    if (xid) *xid = info.info.x11.window;
    return info.info.x11.display;
}

void WakeWaiter() {
    if (g_wakeEvent == 0 || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event e{};
    e.type = g_wakeEvent;
    SDL_PushEvent(&e);
}

void Enqueue(uint32_t msg, int32_t wparam, int32_t lparam) {
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.push_back(Message{msg, wparam, lparam});
}

// Virtual-key code of an SDL key; 0 for keys without one.
int VirtualKeyOf(const SDL_Keysym& k) {
    SDL_Keycode c = k.sym;
    if (c >= SDLK_a && c <= SDLK_z) return 'A' + (c - SDLK_a);
    if (c >= SDLK_0 && c <= SDLK_9) return '0' + (c - SDLK_0);
    switch (k.scancode) {
    case SDL_SCANCODE_A ... SDL_SCANCODE_Z:
        return 'A' + (k.scancode - SDL_SCANCODE_A);
    case SDL_SCANCODE_1 ... SDL_SCANCODE_9:
        return '1' + (k.scancode - SDL_SCANCODE_1);
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_BACKSPACE:
        return VK_BACK;
    case SDL_SCANCODE_TAB:
        return VK_TAB;
    case SDL_SCANCODE_RETURN:
        return VK_RETURN;
    case SDL_SCANCODE_KP_ENTER:
        return VK_RETURN;
    case SDL_SCANCODE_LSHIFT:
        return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT:
        return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL:
        return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL:
        return VK_RCONTROL;
    case SDL_SCANCODE_LALT:
        return VK_LMENU;
    case SDL_SCANCODE_RALT:
        return VK_RMENU;
    case SDL_SCANCODE_PAUSE:
        return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK:
        return VK_CAPITAL;
    case SDL_SCANCODE_ESCAPE:
        return VK_ESCAPE;
    case SDL_SCANCODE_SPACE:
        return VK_SPACE;
    case SDL_SCANCODE_PAGEUP:
        return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN:
        return VK_NEXT;
    case SDL_SCANCODE_END:
        return VK_END;
    case SDL_SCANCODE_HOME:
        return VK_HOME;
    case SDL_SCANCODE_LEFT:
        return VK_LEFT;
    case SDL_SCANCODE_UP:
        return VK_UP;
    case SDL_SCANCODE_RIGHT:
        return VK_RIGHT;
    case SDL_SCANCODE_DOWN:
        return VK_DOWN;
    case SDL_SCANCODE_PRINTSCREEN:
        return VK_SNAPSHOT;
    case SDL_SCANCODE_INSERT:
        return VK_INSERT;
    case SDL_SCANCODE_DELETE:
        return VK_DELETE;
    case SDL_SCANCODE_LGUI:
        return VK_LWIN;
    case SDL_SCANCODE_RGUI:
        return VK_RWIN;
    case SDL_SCANCODE_APPLICATION:
        return VK_APPS;
    case SDL_SCANCODE_KP_1 ... SDL_SCANCODE_KP_9:
        return VK_NUMPAD1 + (k.scancode - SDL_SCANCODE_KP_1);
    case SDL_SCANCODE_KP_0:
        return VK_NUMPAD0;
    case SDL_SCANCODE_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS:
        return VK_ADD;
    case SDL_SCANCODE_KP_MINUS:
        return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD:
        return VK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE:
        return VK_DIVIDE;
    case SDL_SCANCODE_F1 ... SDL_SCANCODE_F12:
        return VK_F1 + (k.scancode - SDL_SCANCODE_F1);
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK:
        return VK_SCROLL;
    case SDL_SCANCODE_SEMICOLON:
        return VK_OEM_1;
    case SDL_SCANCODE_EQUALS:
        return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA:
        return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS:
        return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD:
        return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH:
        return VK_OEM_2;
    case SDL_SCANCODE_GRAVE:
        return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET:
        return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH:
        return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET:
        return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE:
        return VK_OEM_7;
    default:
        return 0;
    }
}

// The generic code that also goes down with a left/right modifier key.
int GenericKeyOf(int vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return 0;
    }
}

void SetKey(int vk, bool down, bool repeat) {
    if (vk <= 0 || vk > 255) return;
    uint8_t old = g_keys[vk].load();
    uint8_t now = down ? uint8_t(old | 0x80) : uint8_t(old & 0x7F);
    if (down && !repeat && !(old & 0x80)) {
        now ^= 0x01; // toggle state flips on each press
        g_pressedSince[vk] = 1;
    }
    g_keys[vk] = now;
}

// Key and mouse messages change the window system's state as they pass the pump, whether they
// came from SDL or from a test.
void TrackState(uint32_t msg, int32_t wparam) {
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        SetKey(wparam & 0xFF, msg == WM_KEYDOWN, false);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetKey(VK_LBUTTON, true, false);
        break;
    case WM_LBUTTONUP:
        SetKey(VK_LBUTTON, false, false);
        break;
    case WM_RBUTTONDOWN:
        SetKey(VK_RBUTTON, true, false);
        break;
    case WM_RBUTTONUP:
        SetKey(VK_RBUTTON, false, false);
        break;
    case WM_MBUTTONDOWN:
        SetKey(VK_MBUTTON, true, false);
        break;
    case WM_MBUTTONUP:
        SetKey(VK_MBUTTON, false, false);
        break;
    default:
        break;
    }
}

int32_t PackXY(int x, int y) {
    return int32_t(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16));
}

uint32_t MouseFlag(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return MK_LBUTTON;
    case SDL_BUTTON_RIGHT:
        return MK_RBUTTON;
    case SDL_BUTTON_MIDDLE:
        return MK_MBUTTON;
    default:
        return 0;
    }
}

void TranslateWindowEvent(const SDL_WindowEvent& w) {
    int cw = 0, ch = 0;
    if (g_window) SDL_GetWindowSize(g_window, &cw, &ch);
    switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Enqueue(WM_ACTIVATEAPP, 1, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Enqueue(WM_ACTIVATEAPP, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Enqueue(WM_SIZE, SIZE_RESTORED, PackXY(cw, ch));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        Enqueue(WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        Enqueue(WM_SIZE, SIZE_MAXIMIZED, PackXY(cw, ch));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        Enqueue(WM_SIZE, SIZE_RESTORED, PackXY(cw, ch));
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Enqueue(WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void TranslateEvent(const SDL_Event& e) {
    FeedInputDevices(e);
    const Uint32 engineWindow = g_window ? SDL_GetWindowID(g_window) : 0;
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (e.window.windowID == engineWindow) TranslateWindowEvent(e.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.key.windowID != engineWindow) break;
        int vk = VirtualKeyOf(e.key.keysym);
        if (vk == 0) break;
        bool down = e.type == SDL_KEYDOWN;
        SetKey(vk, down, e.key.repeat != 0);
        int generic = GenericKeyOf(vk);
        if (generic) {
            // The generic code stays down while either side is down.
            int other = vk ^ 1; // left/right codes differ in bit 0
            SetKey(generic, down || (g_keys[other] & 0x80), e.key.repeat != 0);
        }
        Enqueue(down ? WM_KEYDOWN : WM_KEYUP, generic ? generic : vk, 0);
        break;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.windowID != engineWindow) break;
        Enqueue(WM_MOUSEMOVE, int32_t(g_mouseButtons), PackXY(e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.windowID != engineWindow) break;
        uint32_t flag = MouseFlag(e.button.button);
        if (!flag) break;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        g_mouseButtons = down ? (g_mouseButtons | flag) : (g_mouseButtons & ~flag);
        uint32_t msg = 0;
        if (flag == MK_LBUTTON)
            msg = down ? (e.button.clicks == 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
        else if (flag == MK_RBUTTON)
            msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else
            msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        TrackState(msg, 0);
        Enqueue(msg, int32_t(g_mouseButtons), PackXY(e.button.x, e.button.y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.windowID != engineWindow) break;
        int gx = 0, gy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        int32_t delta = e.wheel.y * 120;
        Enqueue(WM_MOUSEWHEEL, int32_t((uint32_t(uint16_t(delta)) << 16) | g_mouseButtons),
                PackXY(gx, gy));
        break;
    }
    default:
        break;
    }
}

// The pump: every SDL event and every injected message passes here on its way to the queue.
void PumpEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        TranslateEvent(e);
    std::deque<Message> injected;
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        injected.swap(g_injected);
    }
    for (const Message& m : injected) {
        TrackState(m.msg, m.wparam);
        Enqueue(m.msg, m.wparam, m.lparam);
    }
}

bool QueueReady() {
    std::lock_guard<std::mutex> lock(g_queueLock);
    return !g_queue.empty() || !g_injected.empty() || g_quitPosted;
}

void SendMessage(uint32_t msg, int32_t wparam, int32_t lparam) {
    if (g_proc) g_proc(msg, wparam, lparam);
}

void SetGLAttributes(int alphaBits) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

// Creates an SDL window with a GL-capable visual, asking for destination alpha first.
SDL_Window* CreateGLWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    flags |= SDL_WINDOW_OPENGL;
    SetGLAttributes(8);
    SDL_Window* win = SDL_CreateWindow(title, x, y, w, h, flags);
    if (!win) {
        SetGLAttributes(0);
        win = SDL_CreateWindow(title, x, y, w, h, flags);
    }
    return win;
}

bool g_xError = false;
int TrapXError(Display*, XErrorEvent*) {
    g_xError = true;
    return 0;
}

void AdoptWindow(SDL_Window* win) {
    g_window = win;
    g_windowId = 0;
    Window xid = 0;
    if (win && XDisplayOf(win, &xid)) g_windowId = uint32_t(xid);
}

void CoverDisplay() {
    SDL_Rect bounds;
    int display = SDL_GetWindowDisplayIndex(g_window);
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
    SDL_SetWindowPosition(g_window, bounds.x, bounds.y);
    SDL_SetWindowSize(g_window, bounds.w, bounds.h);
}

} // namespace

// ---- Window system ---------------------------------------------------------------------------

void StartWindowSystem() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    setenv("SDL_VIDEO_X11_WMCLASS", "KrelApp", 0); // the engine window's class name
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "KestrelLib: cannot start the window system: %s\n", SDL_GetError());
        std::exit(255);
    }
    g_wakeEvent = SDL_RegisterEvents(1);
    StartInputDevices();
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
    AdoptWindow(win);
    g_popup = popup;
    g_normalRect = SDL_Rect{x, y, w, h};
    if (popup) {
        if (switchMode) {
            SDL_DisplayMode mode{};
            mode.w = g_modeWidth;
            mode.h = g_modeHeight;
            SDL_SetWindowDisplayMode(win, &mode);
            g_fullscreenMode = SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN) == 0;
        } else {
            CoverDisplay();
        }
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
    AdoptWindow(win);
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
        if (g_fullscreenMode) SDL_SetWindowFullscreen(g_window, 0);
        g_fullscreenMode = false;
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
    if (g_window) SDL_DestroyWindow(g_window);
    g_window = nullptr;
    g_windowId = 0;
    g_fullscreenMode = false;
}

// ---- OpenGL ----------------------------------------------------------------------------------

bool CreateGLContext() {
    if (g_failNextContext) {
        g_failNextContext = false;
        return false;
    }
    if (!g_window) return false;
    g_context = SDL_GL_CreateContext(g_window);
    if (!g_context) return false;
    SDL_GL_MakeCurrent(g_window, g_context);
    return true;
}

void DeleteGLContext() {
    if (!g_context) return;
    SDL_GL_MakeCurrent(g_window, nullptr);
    SDL_GL_DeleteContext(g_context);
    g_context = nullptr;
}

bool HasGLContext() {
    return g_context != nullptr;
}

void SwapBuffers() {
    if (g_window && g_context) SDL_GL_SwapWindow(g_window);
}

const char* WindowSystemExtensions() {
    if (!g_context) return "";
    Display* dpy = XDisplayOf(g_window, nullptr);
    if (!dpy) return "";
    const char* s = glXQueryExtensionsString(dpy, DefaultScreen(dpy));
    return s ? s : "";
}

void SetSwapInterval(int interval) {
    if (g_context) SDL_GL_SetSwapInterval(interval);
}

void* GetGLProcAddress(const char* name) {
    if (!name || !SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    return SDL_GL_GetProcAddress(name);
}

// ---- Messages --------------------------------------------------------------------------------

void SetWindowProc(WindowProc proc) {
    g_proc = proc;
}

bool PeekMessage() {
    PumpEvents();
    return QueueReady();
}

bool GetMessage(Message& out) {
    for (;;) {
        PumpEvents();
        {
            std::lock_guard<std::mutex> lock(g_queueLock);
            if (!g_queue.empty()) {
                out = g_queue.front();
                g_queue.pop_front();
                return true;
            }
            if (g_quitPosted) {
                g_quitPosted = false;
                out = Message{WM_QUIT, 0, 0};
                return false;
            }
        }
        WaitMessage();
    }
}

bool PollMessage(Message& out) {
    PumpEvents();
    std::lock_guard<std::mutex> lock(g_queueLock);
    if (g_queue.empty()) return false;
    out = g_queue.front();
    g_queue.pop_front();
    return true;
}

void WaitMessage() {
    PumpEvents();
    if (QueueReady() || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event e;
    if (SDL_WaitEvent(&e)) TranslateEvent(e);
    PumpEvents();
}

void PostMessage(uint32_t msg, int32_t wparam, int32_t lparam) {
    Enqueue(msg, wparam, lparam);
    WakeWaiter();
}

void PostQuitMessage() {
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        g_quitPosted = true;
    }
    WakeWaiter();
}

int32_t DispatchMessage(const Message& m) {
    return g_proc ? g_proc(m.msg, m.wparam, m.lparam) : 0;
}

int32_t DefWindowProc(uint32_t msg, int32_t, int32_t) {
    if (msg == WM_CLOSE) DestroyWindow();
    return 0;
}

void ResetMessages() {
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.clear();
    g_injected.clear();
    g_quitPosted = false;
}

// ---- Keyboard --------------------------------------------------------------------------------

void GetKeyboardState(uint8_t keys[256]) {
    for (int i = 0; i < 256; ++i)
        keys[i] = g_keys[i].load(std::memory_order_relaxed);
}

int16_t GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    uint16_t r = (g_keys[vk].load() & 0x80) ? 0x8000 : 0;
    if (g_pressedSince[vk].exchange(0)) r |= 1;
    return int16_t(r);
}

namespace test {

void InjectMessage(uint32_t msg, int32_t wparam, int32_t lparam) {
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        g_injected.push_back(Message{msg, wparam, lparam});
    }
    WakeWaiter();
}

void FailNextGLContext() {
    g_failNextContext = true;
}

} // namespace test
} // namespace krel::plat

extern "C" KREL_API int16_t krelGetAsyncKeyState(int32_t VirtualKey) {
    return krel::plat::GetAsyncKeyState(VirtualKey);
}
