// Input devices read the way DirectInput reads them: the keyboard by scan code, the mouse as a
// buffer of relative events, the first attached joystick as a DIJOYSTATE2 record.
//
// SDL delivers keyboard and mouse events on the thread that pumps the window system's events;
// the pump hands each event to FeedInputDevices, which keeps the key states and fills the mouse
// buffers of the open device sets under g_lock. SDL updates joysticks during the same pump
// under its joystick lock, and a joystick read copies SDL's state under that lock. Device sets
// themselves are used by the thread that opened them (the input thread).
#include "engine/platform/input_devices.h"

#include "engine/platform/platform.h"
#include "engine/platform/sdl_internal.h"
#include "engine/platform/session.h"
#include "engine/platform/testhooks.h"

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace krel::plat {

// Turns SDL events and joystick state into device reads that follow DirectInput's steps: open a
// set, create a device, acquire it, read it, and acquire it again after a loss. Mouse events are
// queued per set as they are fed in, key states live in one table shared by the sets, and
// joysticks are read from SDL at the time of the call. While a session replays, recorded data
// takes the place of the live devices; otherwise each successful read is recorded. Joystick axes
// are scaled to a range of their own, 0 to 65535 unless changed.
struct AxisRange {
    int32_t min = 0;
    int32_t max = 65535;
};

// For the keyboard and the mouse, acquiring needs a created device, and acquired and lost are
// never both true: a loss clears acquired, and the next acquisition clears lost. Releasing a
// device clears its flags, so it must be created again before use.
struct InputDevices {
    uint32_t window = 0;
    // Keyboard and mouse: also touched by the pump and the test hooks, under g_lock.
    bool keyboard = false, keyboardAcquired = false, keyboardLost = false;
    bool mouse = false, mouseAcquired = false, mouseLost = false;
    size_t mouseCapacity = 0;
    std::deque<MouseEvent> mouseEvents;
    // Joystick: the owning thread only.
    bool joystickCreated = false;
    SDL_Joystick* joystick = nullptr; // nullptr while the created device is unplugged
    SDL_JoystickGUID joystickGuid{};
    bool joystickAcquired = false;
    std::array<AxisRange, 8> ranges{};
};

namespace {

// These match the DIJOYSTATE2 arrays and fields filled below: six axes plus two sliders, four POVs
// and 128 buttons. Counts from SDL are clamped to them, which keeps the copies inside the record.
constexpr int kMaxAxes = 8;
constexpr int kMaxPovs = 4;
constexpr int kMaxButtons = 128;

std::mutex g_lock;
std::vector<InputDevices*> g_sets;     // open device sets
std::array<uint8_t, 256> g_scanKeys{}; // key states by DirectInput key code
bool g_failNextOpen = false;

// Virtual joystick of the tests.
SDL_Joystick* g_virtual = nullptr;
SDL_JoystickID g_virtualId = -1;

// Queues a mouse event for every acquired mouse (caller holds g_lock). A full buffer drops
// its oldest event, so the latest movement and button states always survive.
void PushMouseEvent(MouseObject object, uint32_t value) {
    for (InputDevices* set : g_sets) {
        // A capacity of 0 must be skipped, or the size test below would pop an empty deque. The
        // capacity starts at 0, so a mouse queues nothing until SetMouseBufferSize is called.
        if (!set->mouse || !set->mouseAcquired || set->mouseCapacity == 0) continue;
        if (set->mouseEvents.size() >= set->mouseCapacity) set->mouseEvents.pop_front();
        set->mouseEvents.push_back(MouseEvent{object, value});
    }
}

// Scales a raw SDL axis value (-32768..32767) onto [min, max], rounding to the nearest.
int32_t ScaleAxis(int16_t raw, const AxisRange& r) {
    // The span is taken in 64 bits because max - min can exceed 32. Both ends map exactly: -32768
    // gives min and 32767 gives max. For the range -1000..1000 a centred stick (raw 0) gives
    // (32768 * 2000 + 32767) / 65535 = 1000, so the result is 0.
    const int64_t span = int64_t(r.max) - r.min;
    return int32_t(r.min + ((int64_t(raw) + 32768) * span + 32767) / 65535);
}

// Hat directions become hundredths of a degree clockwise from up, so right is 9000. A centred hat,
// or a combination that is no direction, gives all ones.
uint32_t PovOf(uint8_t hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return 0xFFFFFFFFu;
    }
}

// Opens the first attached joystick (or the one with `guid` when given).
SDL_Joystick* OpenJoystick(const SDL_JoystickGUID* guid) {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return nullptr;
    // Joystick indices shift as devices come and go, so the lock is held from the count to the
    // open. A device that fails to open leaves found null, and the loop goes on to the next one.
    SDL_LockJoysticks();
    SDL_Joystick* found = nullptr;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count && !found; ++i) {
        if (guid) {
            SDL_JoystickGUID g = SDL_JoystickGetDeviceGUID(i);
            if (SDL_memcmp(&g, guid, sizeof g) != 0) continue;
        }
        found = SDL_JoystickOpen(i);
    }
    SDL_UnlockJoysticks();
    return found;
}

// SDL changes a joystick's attachment during the pump, under its joystick lock.
bool Attached(SDL_Joystick* j) {
    SDL_LockJoysticks();
    const bool attached = j && SDL_JoystickGetAttached(j);
    SDL_UnlockJoysticks();
    return attached;
}

// Also forgets that the device was created, unlike an unplugging, which leaves joystickCreated set
// so that AcquireInputDevice can look for the device again.
void CloseJoystick(InputDevices* set) {
    if (set->joystick) SDL_JoystickClose(set->joystick);
    set->joystick = nullptr;
    set->joystickCreated = set->joystickAcquired = false;
}

} // namespace

// True when a joystick is attached, whether or not any set has opened it.
bool JoysticksOpen() {
    return SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_NumJoysticks() > 0;
}

void StartInputDevices() {
    // Joystick input is read also while the window is not in the foreground.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL counts subsystem starts, so the check keeps repeated calls from adding to the count. A
    // failed start is not reported here; OpenJoystick then finds no joystick.
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_InitSubSystem(SDL_INIT_JOYSTICK);
}

void FeedInputDevices(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const uint8_t code = KeyCodeOf(e.key.keysym.scancode);
        // Code 0 stands for no key, so entry 0 of the table stays 0.
        if (code == 0) break;
        std::lock_guard<std::mutex> lock(g_lock);
        // The table is updated even when no keyboard is acquired, so a key already held down at
        // acquisition reads as down.
        g_scanKeys[code] = e.type == SDL_KEYDOWN ? 0x80 : 0x00;
        break;
    }
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        std::lock_guard<std::mutex> lock(g_lock);
        // Each axis is an event of its own, so one diagonal movement takes two places in the
        // buffer. Negative movements keep their two's-complement bits: -3 is queued as 0xFFFFFFFD.
        if (e.motion.xrel != 0) PushMouseEvent(MouseObject::X, uint32_t(e.motion.xrel));
        if (e.motion.yrel != 0) PushMouseEvent(MouseObject::Y, uint32_t(e.motion.yrel));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        MouseObject object;
        if (e.button.button == SDL_BUTTON_LEFT)
            object = MouseObject::Button0;
        else if (e.button.button == SDL_BUTTON_RIGHT)
            object = MouseObject::Button1;
        else
            break;
        std::lock_guard<std::mutex> lock(g_lock);
        PushMouseEvent(object, e.type == SDL_MOUSEBUTTONDOWN ? 0x80u : 0u);
        break;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) break;
        // A flipped wheel reports the opposite sign, which is undone here. One notch counts 120,
        // as in Windows, so y = -1 on an unflipped wheel is queued as 0xFFFFFF88.
        int32_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        std::lock_guard<std::mutex> lock(g_lock);
        PushMouseEvent(MouseObject::Wheel, uint32_t(notches * 120));
        break;
    }
    default:
        break;
    }
}

InputDevices* OpenInputDevices(uint32_t window) {
    std::lock_guard<std::mutex> lock(g_lock);
    // The test failure is used up before the window is checked, so a call with window 0 consumes
    // it too.
    if (g_failNextOpen) {
        g_failNextOpen = false;
        return nullptr;
    }
    if (window == 0) return nullptr;
    auto* set = new InputDevices;
    set->window = window;
    // From here on the pump can reach the set; the list does not own it, and the caller ends it
    // with CloseInputDevices.
    g_sets.push_back(set);
    return set;
}

void CloseInputDevices(InputDevices* set) {
    if (!set) return;
    // Each release takes g_lock itself, and the mutex is not recursive, so these calls stay
    // outside the block below. The set must leave g_sets before it is deleted, or the pump could
    // queue a mouse event into freed memory.
    ReleaseInputDevice(set, InputDevice::Keyboard);
    ReleaseInputDevice(set, InputDevice::Mouse);
    ReleaseInputDevice(set, InputDevice::Joystick);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_sets.erase(std::remove(g_sets.begin(), g_sets.end(), set), g_sets.end());
    }
    delete set;
}

bool CreateInputDevice(InputDevices* set, InputDevice device) {
    if (!set) return false;
    switch (device) {
    case InputDevice::Keyboard: {
        std::lock_guard<std::mutex> lock(g_lock);
        set->keyboard = true;
        return true;
    }
    case InputDevice::Mouse: {
        std::lock_guard<std::mutex> lock(g_lock);
        set->mouse = true;
        return true;
    }
    case InputDevice::Joystick:
        if (set->joystickCreated) return true;
        // No SDL joystick is opened in a replay, so the pointer stays null, and the other joystick
        // functions test for a replay before they look at it.
        if (session::Replaying()) {
            // The recorded run's joystick, whatever is attached now.
            set->joystickCreated = session::ReplayHasJoystick();
            set->ranges.fill(AxisRange{});
            return set->joystickCreated;
        }
        set->joystick = OpenJoystick(nullptr);
        if (!set->joystick) return false;
        set->joystickCreated = true;
        set->joystickGuid = SDL_JoystickGetGUID(set->joystick);
        set->ranges.fill(AxisRange{});
        return true;
    }
    return false;
}

void ReleaseInputDevice(InputDevices* set, InputDevice device) {
    if (!set) return;
    // The joystick is handled before g_lock is taken, so the lock is not held while SDL closes the
    // device.
    if (device == InputDevice::Joystick) {
        CloseJoystick(set);
        return;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    switch (device) {
    case InputDevice::Keyboard:
        set->keyboard = set->keyboardAcquired = set->keyboardLost = false;
        break;
    case InputDevice::Mouse:
        set->mouse = set->mouseAcquired = set->mouseLost = false;
        set->mouseCapacity = 0;
        set->mouseEvents.clear();
        break;
    case InputDevice::Joystick:
        break;
    }
}

bool AcquireInputDevice(InputDevices* set, InputDevice device) {
    if (!set) return false;
    switch (device) {
    case InputDevice::Keyboard: {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!set->keyboard) return false;
        set->keyboardAcquired = true;
        set->keyboardLost = false;
        return true;
    }
    case InputDevice::Mouse: {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!set->mouse) return false;
        // Acquiring a mouse that is already acquired keeps its waiting events.
        if (!set->mouseAcquired) set->mouseEvents.clear(); // a fresh acquisition starts empty
        set->mouseAcquired = true;
        set->mouseLost = false;
        return true;
    }
    case InputDevice::Joystick:
        if (!set->joystickCreated) return false;
        if (session::Replaying()) return set->joystickAcquired = true;
        // After a failed attempt the pointer is null but joystickCreated and the GUID remain, so
        // each later acquisition searches again. The axis ranges also survive, since only creation
        // resets them.
        if (!Attached(set->joystick)) {
            // The device went away; it is taken again once the same device is attached.
            if (set->joystick) SDL_JoystickClose(set->joystick);
            set->joystick = OpenJoystick(&set->joystickGuid);
            if (!set->joystick) {
                set->joystickAcquired = false;
                return false;
            }
        }
        set->joystickAcquired = true;
        return true;
    }
    return false;
}

// Leaves the lost flags alone: after a loss, live reads go on returning Lost until the device is
// acquired again or released. The mouse keeps its buffer size.
void UnacquireInputDevice(InputDevices* set, InputDevice device) {
    if (!set) return;
    std::lock_guard<std::mutex> lock(g_lock);
    switch (device) {
    case InputDevice::Keyboard:
        set->keyboardAcquired = false;
        break;
    case InputDevice::Mouse:
        set->mouseAcquired = false;
        set->mouseEvents.clear();
        break;
    case InputDevice::Joystick:
        set->joystickAcquired = false;
        break;
    }
}

// Needs a created mouse. Sizes above 1024 are cut to 1024, a smaller size drops the oldest events
// first, and 0 stops the queueing and makes ReadMouseEvent fail.
bool SetMouseBufferSize(InputDevices* set, uint32_t events) {
    if (!set) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    if (!set->mouse) return false;
    set->mouseCapacity = std::min<uint32_t>(events, 1024);
    while (set->mouseEvents.size() > set->mouseCapacity)
        set->mouseEvents.pop_front();
    return true;
}

int JoystickAxisCount(InputDevices* set) {
    if (set && set->joystickCreated && session::Replaying()) return kMaxAxes;
    if (!set || !set->joystick) return 0;
    SDL_LockJoysticks();
    const int axes = SDL_JoystickNumAxes(set->joystick);
    SDL_UnlockJoysticks();
    // The lower bound turns SDL's negative error result into no axes.
    return std::clamp(axes, 0, kMaxAxes);
}

// Requiring min < max keeps the span in ScaleAxis positive. An axis that the device lacks is
// refused.
bool SetJoystickAxisRange(InputDevices* set, int axis, int32_t min, int32_t max) {
    if (!set || !(set->joystick || (set->joystickCreated && session::Replaying())) || axis < 0 ||
        axis >= JoystickAxisCount(set) || min >= max)
        return false;
    set->ranges[size_t(axis)] = AxisRange{min, max};
    return true;
}

DeviceRead ReadKeyboard(InputDevices* set, uint8_t keys[256]) {
    if (!set) return DeviceRead::Failed;
    std::lock_guard<std::mutex> lock(g_lock);
    // Lost is tested first because a loss also clears keyboardAcquired, and the next test would
    // report it as Failed. In a replay that is what happens, as live losses are ignored there.
    if (!session::Replaying() && set->keyboardLost) return DeviceRead::Lost;
    if (!set->keyboard || !set->keyboardAcquired) return DeviceRead::Failed;
    if (session::Replaying()) {
        session::ReplayDeviceKeys(keys);
        return DeviceRead::Ok;
    }
    std::copy(g_scanKeys.begin(), g_scanKeys.end(), keys);
    // Session calls in the keyboard and mouse reads run with g_lock held, so they must not come
    // back into functions here that take it.
    session::RecordDeviceKeys(keys);
    return DeviceRead::Ok;
}

DeviceRead ReadMouseEvent(InputDevices* set, MouseEvent& event) {
    if (!set) return DeviceRead::Failed;
    std::lock_guard<std::mutex> lock(g_lock);
    if (!session::Replaying() && set->mouseLost) return DeviceRead::Lost;
    if (!set->mouse || !set->mouseAcquired || set->mouseCapacity == 0) return DeviceRead::Failed;
    if (session::Replaying())
        return session::ReplayMouseEvent(event) ? DeviceRead::Ok : DeviceRead::Empty;
    // Empty tells the caller that the buffer is drained; event is then left unchanged.
    if (set->mouseEvents.empty()) return DeviceRead::Empty;
    event = set->mouseEvents.front();
    set->mouseEvents.pop_front();
    session::RecordMouseEvent(event);
    return DeviceRead::Ok;
}

// On a loss only the acquired flag is cleared. The old SDL handle stays open until
// AcquireInputDevice replaces it or the device is released.
bool PollJoystick(InputDevices* set) {
    if (set && session::Replaying()) return set->joystickCreated && set->joystickAcquired;
    if (!set || !set->joystick || !set->joystickAcquired) return false;
    if (Attached(set->joystick)) return true;
    set->joystickAcquired = false; // lost: the next acquisition looks for it again
    return false;
}

DeviceRead ReadJoystick(InputDevices* set, DIJOYSTATE2& state) {
    if (set && session::Replaying()) {
        if (!set->joystickCreated || !set->joystickAcquired) return DeviceRead::Failed;
        session::ReplayJoystick(state);
        return DeviceRead::Ok;
    }
    if (!set || !set->joystick || !set->joystickAcquired) return DeviceRead::Failed;
    DIJOYSTATE2 s{};
    int32_t axes[kMaxAxes] = {};
    // One lock spans the whole copy, so axes, hats and buttons come from the same pump. Axes the
    // device lacks stay 0 whatever their range, while missing hats read as centred.
    SDL_LockJoysticks();
    SDL_Joystick* j = set->joystick;
    const int axisCount = std::clamp(SDL_JoystickNumAxes(j), 0, kMaxAxes);
    for (int i = 0; i < axisCount; ++i)
        axes[i] = ScaleAxis(SDL_JoystickGetAxis(j, i), set->ranges[size_t(i)]);
    const int hats = std::clamp(SDL_JoystickNumHats(j), 0, kMaxPovs);
    for (int i = 0; i < kMaxPovs; ++i)
        s.rgdwPOV[i] = i < hats ? PovOf(SDL_JoystickGetHat(j, i)) : 0xFFFFFFFFu;
    const int buttons = std::clamp(SDL_JoystickNumButtons(j), 0, kMaxButtons);
    for (int i = 0; i < buttons; ++i)
        s.rgbButtons[i] = SDL_JoystickGetButton(j, i) ? 0x80 : 0x00;
    SDL_UnlockJoysticks();
    s.lX = axes[0];
    s.lY = axes[1];
    s.lZ = axes[2];
    s.lRx = axes[3];
    s.lRy = axes[4];
    s.lRz = axes[5];
    s.rglSlider[0] = axes[6];
    s.rglSlider[1] = axes[7];
    state = s;
    session::RecordJoystick(s);
    return DeviceRead::Ok;
}

namespace test {

bool AttachVirtualJoystick(int axes, int buttons, int hats) {
    StartInputDevices();
    if (g_virtual || !SDL_WasInit(SDL_INIT_JOYSTICK)) return false;
    const int index =
        SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
    if (index < 0) return false;
    g_virtual = SDL_JoystickOpen(index);
    if (!g_virtual) {
        SDL_JoystickDetachVirtual(index);
        return false;
    }
    // The instance id stays with the device, while its index can change, so detaching looks the
    // index up again by this id.
    g_virtualId = SDL_JoystickInstanceID(g_virtual);
    return true;
}

void DetachVirtualJoystick() {
    if (!g_virtual) return;
    // Holding the lock from the search to the detach keeps the index from shifting in between.
    SDL_LockJoysticks();
    int index = -1;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == g_virtualId) index = i;
    SDL_JoystickClose(g_virtual);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    SDL_UnlockJoysticks();
    g_virtual = nullptr;
    g_virtualId = -1;
}

// SDL applies virtual axis, button and hat values at its next joystick update, so a read shows
// them only after that.
void SetVirtualJoystickAxis(int axis, int16_t value) {
    if (g_virtual) SDL_JoystickSetVirtualAxis(g_virtual, axis, value);
}

void SetVirtualJoystickButton(int button, bool down) {
    if (g_virtual) SDL_JoystickSetVirtualButton(g_virtual, button, down ? 1 : 0);
}

void SetVirtualJoystickHat(int hat, uint8_t bits) {
    if (g_virtual) SDL_JoystickSetVirtualHat(g_virtual, hat, bits);
}

// Marks only acquired keyboards and mice as lost, so the lost flags must be set before the
// acquired flags are cleared. Joysticks are not touched; their loss is found by PollJoystick.
void LoseInputDevices() {
    std::lock_guard<std::mutex> lock(g_lock);
    for (InputDevices* set : g_sets) {
        if (set->keyboardAcquired) set->keyboardLost = true;
        if (set->mouseAcquired) {
            set->mouseLost = true;
            set->mouseEvents.clear();
        }
        set->keyboardAcquired = set->mouseAcquired = false;
    }
}

void FailNextInputDevices() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_failNextOpen = true;
}

int OpenInputDeviceSets() {
    std::lock_guard<std::mutex> lock(g_lock);
    return int(g_sets.size());
}

} // namespace test
} // namespace krel::plat
