// The message queue and the pump that turns SDL events into the engine's Windows-style
// messages.
//
// SDL delivers events on the thread that pumps them (the thread that created the window).
// PumpEvents is the one place where they become messages; the queue it fills also takes
// messages posted from other threads and messages injected by tests. The pump takes only the
// engine window's events out of SDL's queue when a host application reads that queue too.
// Once warm, neither the pump nor the queue allocates: the queue is a ring that only grows.
#include "engine/platform/input_devices.h"
#include "engine/platform/sdl_internal.h"
#include "engine/platform/session.h"
#include "engine/platform/testhooks.h"
#include "kestrel_platform.h"

#include <SDL2/SDL_syswm.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace krel::plat {
namespace {

// A first-in first-out ring of messages that grows when full and never shrinks.
class MessageRing {
public:
    bool Empty() const { return count_ == 0; }
    void Push(const Message& m) {
        if (count_ == slots_.size()) Grow();
        slots_[(head_ + count_) % slots_.size()] = m;
        ++count_;
    }
    Message Pop() {
        const Message m = slots_[head_];
        head_ = (head_ + 1) % slots_.size();
        --count_;
        return m;
    }
    void Clear() { head_ = count_ = 0; }

private:
    void Grow() {
        std::vector<Message> bigger(slots_.empty() ? 64 : slots_.size() * 2);
        for (size_t i = 0; i < count_; ++i)
            bigger[i] = slots_[(head_ + i) % slots_.size()];
        slots_.swap(bigger);
        head_ = 0;
    }
    std::vector<Message> slots_;
    size_t head_ = 0, count_ = 0;
};

WindowProc g_proc = nullptr;

std::mutex g_queueLock;
MessageRing g_queue;    // translated messages waiting for GetMessage
MessageRing g_injected; // test messages waiting for translation by the pump
bool g_quitPosted = false;

// Wakes WaitMessage from any thread: an eventfd that the waiting thread polls beside the
// display connection.
int g_wakeFd = -1;
// SDL's queue is shared with a host that reads it itself: leave the events of other windows.
bool g_shareEvents = false;
bool g_hostWantsSysWM = false; // the host enabled window-system messages itself

uint32_t g_mouseButtons = 0; // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON as the pump last saw them
bool g_doubleClicks = true;  // the engine window reports double clicks

// The last key press, for the character messages that follow it.
int32_t g_lastKeyLParam = 0;
bool g_lastKeySys = false;
bool g_altAlone = false; // Alt went down and no other key since

void WakeWaiter() {
    if (g_wakeFd < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(g_wakeFd, &one, sizeof one);
}

void Enqueue(uint32_t msg, int32_t wparam, int32_t lparam) {
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.Push(Message{msg, wparam, lparam});
}

// A message of the window system on its way to the engine: what a recorded run keeps.
void Deliver(uint32_t msg, int32_t wparam, int32_t lparam) {
    session::RecordMessage(msg, wparam, lparam);
    Enqueue(msg, wparam, lparam);
}

// Key and mouse messages change the window system's state as they pass the pump, whether they
// came from SDL or from a test.
void TrackState(uint32_t msg, int32_t wparam) {
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        SetKey(wparam & 0xFF, msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN, false);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetKey(VK_LBUTTON, true, false);
        break;
    case WM_LBUTTONUP:
        SetKey(VK_LBUTTON, false, false);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        SetKey(VK_RBUTTON, true, false);
        break;
    case WM_RBUTTONUP:
        SetKey(VK_RBUTTON, false, false);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        SetKey(VK_MBUTTON, true, false);
        break;
    case WM_MBUTTONUP:
        SetKey(VK_MBUTTON, false, false);
        break;
    default:
        break;
    }
}

// WParam of mouse messages: the buttons and the Shift and Ctrl keys.
int32_t MouseKeys() {
    uint32_t keys = g_mouseButtons;
    if (KeyIsDown(VK_SHIFT)) keys |= MK_SHIFT;
    if (KeyIsDown(VK_CONTROL)) keys |= MK_CONTROL;
    return int32_t(keys);
}

void TranslateWindowEvent(const SDL_WindowEvent& w) {
    int cw = 0, ch = 0;
    if (EngineWindow()) SDL_GetWindowSize(EngineWindow(), &cw, &ch);
    switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        SyncLockKeys(); // the locks may have changed while another window had the keyboard
        Deliver(WM_ACTIVATEAPP, 1, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        Deliver(WM_ACTIVATEAPP, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Deliver(WM_SIZE, SIZE_RESTORED, PackXY(cw, ch));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        Deliver(WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        Deliver(WM_SIZE, SIZE_MAXIMIZED, PackXY(cw, ch));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        Deliver(WM_SIZE, SIZE_RESTORED, PackXY(cw, ch));
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Deliver(WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// Control characters that Windows' translation gives for keys without text of their own.
uint32_t ControlCharacter(int vk) {
    switch (vk) {
    case VK_BACK:
        return 0x08;
    case VK_TAB:
        return 0x09;
    case VK_RETURN:
        return 0x0D;
    case VK_ESCAPE:
        return 0x1B;
    default:
        // Ctrl with a letter (and without Alt) types 0x01..0x1A.
        if (vk >= 'A' && vk <= 'Z' && KeyIsDown(VK_CONTROL) && !KeyIsDown(VK_MENU))
            return uint32_t(vk - 'A' + 1);
        return 0;
    }
}

void TranslateKey(const SDL_KeyboardEvent& k) {
    const int vk = VirtualKeyOf(k.keysym);
    if (vk == 0) return;
    const bool down = k.type == SDL_KEYDOWN;
    const bool repeat = k.repeat != 0;
    const bool wasDown = KeyIsDown(vk);
    const int generic = GenericKeyOf(vk);
    // Alt (without Ctrl, which makes AltGr) turns key messages into system key messages;
    // F10 always is one. Alt itself goes up as a system key only when nothing was pressed
    // with it.
    bool sys;
    if (generic == VK_MENU) {
        sys = down ? !KeyIsDown(VK_CONTROL) : g_altAlone;
        g_altAlone = down;
    } else {
        if (down) g_altAlone = false;
        sys = vk == VK_F10 || (KeyIsDown(VK_MENU) && !KeyIsDown(VK_CONTROL));
    }
    SetKey(vk, down, repeat);
    if (generic) {
        // The generic code stays down while either side is down.
        const int other = vk ^ 1; // left/right codes differ in bit 0
        SetKey(generic, down || KeyIsDown(other), repeat);
    }
    int32_t lparam = KeyLParam(k.keysym.scancode, down, wasDown || repeat);
    if (sys && KeyIsDown(VK_MENU)) lparam |= int32_t(KF_ALTDOWN) << 16;
    const uint32_t msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    Deliver(msg, generic ? generic : vk, lparam);
    if (!down) return;
    g_lastKeyLParam = lparam;
    g_lastKeySys = sys;
    // Keys whose characters SDL does not report as text.
    if (const uint32_t c = ControlCharacter(vk); c != 0 && !sys)
        Deliver(WM_CHAR, int32_t(c), lparam);
}

// One character message per UTF-16 code unit of the typed text, after its key's message.
void TranslateText(const char* utf8) {
    const uint32_t msg = g_lastKeySys ? WM_SYSCHAR : WM_CHAR;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        uint32_t cp = *s;
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra) cp &= 0x3F >> extra;
        ++s;
        for (; extra > 0 && (*s & 0xC0) == 0x80; --extra, ++s)
            cp = (cp << 6) | (*s & 0x3F);
        if (extra > 0) break; // cut short
        if (cp >= 0x10000) {
            cp -= 0x10000;
            Deliver(msg, int32_t(0xD800 + (cp >> 10)), g_lastKeyLParam);
            Deliver(msg, int32_t(0xDC00 + (cp & 0x3FF)), g_lastKeyLParam);
        } else {
            Deliver(msg, int32_t(CharacterCode(cp)), g_lastKeyLParam);
        }
    }
}

// The X11 window whose destruction an X event reports; 0 for other events.
Window DestroyedWindow(const SDL_SysWMmsg* m) {
    if (!m || m->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& x = m->msg.x11.event;
    return x.type == DestroyNotify ? x.xdestroywindow.window : 0;
}

void TranslateMouseButton(const SDL_MouseButtonEvent& b) {
    uint32_t flag = 0, downMsg = 0, dblMsg = 0, upMsg = 0;
    switch (b.button) {
    case SDL_BUTTON_LEFT:
        flag = MK_LBUTTON, downMsg = WM_LBUTTONDOWN, dblMsg = WM_LBUTTONDBLCLK,
        upMsg = WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        flag = MK_RBUTTON, downMsg = WM_RBUTTONDOWN, dblMsg = WM_RBUTTONDBLCLK,
        upMsg = WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        flag = MK_MBUTTON, downMsg = WM_MBUTTONDOWN, dblMsg = WM_MBUTTONDBLCLK,
        upMsg = WM_MBUTTONUP;
        break;
    default:
        return;
    }
    const bool down = b.type == SDL_MOUSEBUTTONDOWN;
    if (down) TakeFocusOnClick();
    g_mouseButtons = down ? (g_mouseButtons | flag) : (g_mouseButtons & ~flag);
    // A window that asks for double clicks gets every second press of a series as one.
    const uint32_t msg = down ? (g_doubleClicks && b.clicks % 2 == 0 ? dblMsg : downMsg) : upMsg;
    TrackState(msg, 0);
    Deliver(msg, MouseKeys(), PackXY(b.x, b.y));
}

// Turns one SDL event into messages. False when the event is not the engine window's.
bool TranslateEvent(const SDL_Event& e) {
    const Uint32 engineWindow = EngineWindow() ? SDL_GetWindowID(EngineWindow()) : 0;
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (e.window.windowID != engineWindow || engineWindow == 0) return false;
        TranslateWindowEvent(e.window);
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.key.windowID != engineWindow || engineWindow == 0) return false;
        FeedInputDevices(e);
        TranslateKey(e.key);
        return true;
    case SDL_TEXTINPUT:
        if (e.text.windowID != engineWindow || engineWindow == 0) return false;
        TranslateText(e.text.text);
        return true;
    case SDL_MOUSEMOTION:
        if (e.motion.windowID != engineWindow || engineWindow == 0) return false;
        FeedInputDevices(e);
        Deliver(WM_MOUSEMOVE, MouseKeys(), PackXY(e.motion.x, e.motion.y));
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.windowID != engineWindow || engineWindow == 0) return false;
        FeedInputDevices(e);
        TranslateMouseButton(e.button);
        return true;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.windowID != engineWindow || engineWindow == 0) return false;
        FeedInputDevices(e);
        int gx = 0, gy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        const int32_t delta = e.wheel.y * 120;
        Deliver(WM_MOUSEWHEEL, int32_t((uint32_t(uint16_t(delta)) << 16) | uint32_t(MouseKeys())),
                PackXY(gx, gy));
        return true;
    }
    case SDL_SYSWMEVENT: {
        const Window gone = DestroyedWindow(e.syswm.msg);
        if (gone == 0 || gone != Window(WindowHandle())) return false;
        // Destroyed with its parent: the engine hears of it as its window being destroyed.
        MarkWindowDestroyed();
        Enqueue(WM_DESTROY, 0, 0);
        return true;
    }
    default:
        return false;
    }
}

// SDL_FilterEvents callback: translates and removes the engine window's events; the others
// stay for a host that reads SDL's queue itself, and are dropped otherwise.
int TakeEvent(void*, SDL_Event* e) {
    // While a session is replayed, the window system's input is not the engine's: only the
    // close box and the destruction of its window still reach it.
    if (session::Replaying() && e->type != SDL_SYSWMEVENT &&
        !(e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE))
        return g_shareEvents ? 1 : 0;
    const bool ours = TranslateEvent(*e);
    if (ours) return 0;
    // Window-system messages are enabled for the engine's sake; a host did not ask for them.
    if (e->type == SDL_SYSWMEVENT && !g_hostWantsSysWM) return 0;
    return g_shareEvents ? 1 : 0;
}

// The pump: every SDL event and every injected message passes here on its way to the queue.
void PumpEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_PumpEvents();
    SDL_FilterEvents(TakeEvent, nullptr);
    const bool replaying = session::Replaying();
    for (;;) {
        Message m;
        {
            std::lock_guard<std::mutex> lock(g_queueLock);
            if (g_injected.Empty()) break;
            m = g_injected.Pop();
        }
        if (replaying) continue; // injected input is input too
        TrackState(m.msg, m.wparam);
        Deliver(m.msg, m.wparam, m.lparam);
    }
    session::ReplayDue(Enqueue, SetKeyState);
}

bool QueueReady() {
    std::lock_guard<std::mutex> lock(g_queueLock);
    return !g_queue.Empty() || !g_injected.Empty() || g_quitPosted;
}

} // namespace

void StartMessages() {
    if (g_wakeFd < 0) g_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Destruction of the engine window arrives as an X event.
    g_hostWantsSysWM = SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY) == SDL_ENABLE;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_StartTextInput();
}

void StopMessages() {
    if (g_wakeFd >= 0) close(g_wakeFd);
    g_wakeFd = -1;
}

void SetEventSharing(bool share) {
    g_shareEvents = share;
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
            if (!g_queue.Empty()) {
                out = g_queue.Pop();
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
    if (g_queue.Empty()) return false;
    out = g_queue.Pop();
    return true;
}

void WaitMessage() {
    for (;;) {
        PumpEvents();
        if (QueueReady() || !SDL_WasInit(SDL_INIT_VIDEO)) return;
        // Sleep until the display connection has data or another thread posts. An open
        // joystick is read by SDL's pump only, so while one is open the wait ends every
        // 100 ms to keep its state current; otherwise it waits as long as it takes.
        pollfd fds[2];
        nfds_t count = 0;
        if (g_wakeFd >= 0) fds[count++] = pollfd{g_wakeFd, POLLIN, 0};
        if (Display* dpy = XDisplayOf(EngineWindow(), nullptr)) {
            if (XPending(dpy) > 0) continue;
            fds[count++] = pollfd{ConnectionNumber(dpy), POLLIN, 0};
        }
        const int timeout = JoysticksOpen() ? 100 : -1;
        if (poll(fds, count, timeout) > 0 && g_wakeFd >= 0 && (fds[0].revents & POLLIN)) {
            uint64_t n = 0;
            [[maybe_unused]] ssize_t r = read(g_wakeFd, &n, sizeof n);
        }
        PumpEvents();
        if (QueueReady()) return;
    }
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
    g_queue.Clear();
    g_injected.Clear();
    g_quitPosted = false;
}

namespace test {

void InjectMessage(uint32_t msg, int32_t wparam, int32_t lparam) {
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        g_injected.Push(Message{msg, wparam, lparam});
    }
    WakeWaiter();
}

} // namespace test
} // namespace krel::plat
