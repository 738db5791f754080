// The message queue and the pump that turns SDL events into the engine's Windows-style
// messages.
//
// SDL delivers events on the thread that pumps them (the thread that created the window).
// PumpEvents is the one place where they become messages; the queue it fills also takes
// messages posted from other threads and messages injected by tests.
#include "engine/platform/input_devices.h"
#include "engine/platform/sdl_internal.h"
#include "engine/platform/testhooks.h"
#include "kestrel_platform.h"

#include <deque>
#include <mutex>

namespace krel::plat {
namespace {

WindowProc g_proc = nullptr;
Uint32 g_wakeEvent = 0;

std::mutex g_queueLock;
std::deque<Message> g_queue;    // translated messages waiting for GetMessage
std::deque<Message> g_injected; // test messages waiting for translation by the pump
bool g_quitPosted = false;

uint32_t g_mouseButtons = 0; // MK_* flags as the pump last saw them
bool g_doubleClicks = true;  // the engine window reports double clicks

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
    if (EngineWindow()) SDL_GetWindowSize(EngineWindow(), &cw, &ch);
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
    const Uint32 engineWindow = EngineWindow() ? SDL_GetWindowID(EngineWindow()) : 0;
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
            SetKey(generic, down || (KeyIsDown(other)), e.key.repeat != 0);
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
            msg = down
                      ? (g_doubleClicks && e.button.clicks == 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN)
                      : WM_LBUTTONUP;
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

} // namespace

void StartMessages() {
    if (g_wakeEvent == 0) g_wakeEvent = SDL_RegisterEvents(1);
}

void SendMessage(uint32_t msg, int32_t wparam, int32_t lparam) {
    if (g_proc) g_proc(msg, wparam, lparam);
}

int32_t PackXY(int x, int y) {
    return int32_t(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16));
}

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

void SetDoubleClicks(bool report) {
    g_doubleClicks = report;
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

namespace test {

void InjectMessage(uint32_t msg, int32_t wparam, int32_t lparam) {
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        g_injected.push_back(Message{msg, wparam, lparam});
    }
    WakeWaiter();
}

} // namespace test
} // namespace krel::plat
