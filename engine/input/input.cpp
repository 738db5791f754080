// The input record's writers: key states, the window's mouse fields, device mouse movement and
// the joystick. The input thread sets up the devices (with optDirectInput), polls them once per
// period and marks the inputs callback due for the next frame; the render thread refreshes the
// virtual-key states right before that callback runs.
//
// The record is read by the application at any time and from any thread, so every field is
// written with single aligned stores (std::atomic_ref): a reader never sees half a value.
#include "engine/input/input.h"

#include "engine/frame/build.h"
#include "engine/frame/frame.h"
#include "engine/platform/platform.h"
#include "kestrel_platform.h"

#include <atomic>
#include <utility>

namespace krel::input {
namespace {

// The option bit that makes the input thread poll the devices: optDirectInput of the current
// build, the one input bit of the legacy build.
constexpr uint16_t kPollDevices = 0x0080;

// Who holds the record: the input thread for one poll of its devices, or the render thread for
// the refresh and the whole inputs call. A poll waits for a running inputs call to end, and the
// render thread waits at most for one poll, so the inputs call never sees the record change
// under it and the next poll writes only after the call read what it read.
enum : int { kRecordFree, kRecordPolling, kRecordServing };
std::atomic<int> g_recordOwner{kRecordFree};

// Mouse events read per poll at most; the buffer holds 16, and this bounds a poll even if
// events keep arriving while it reads.
constexpr int kMaxMouseReads = 64;

template <class T>
void Put(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}
template <class T>
T Get(T& field) {
    return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}
template <class T, size_t N>
void PutAll(T (&field)[N], const T (&value)[N]) {
    for (size_t i = 0; i < N; ++i)
        Put(field[i], value[i]);
}
void PutKeys(const uint8_t (&value)[256]) {
    uint8_t* keys = Fields().keys;
    for (size_t i = 0; i < 256; ++i)
        Put(keys[i], value[i]);
}

// The devices of one input thread; each may be absent.
struct Devices {
    plat::InputDevices* set = nullptr;
    bool keyboard = false;
    bool mouse = false;
    bool joystick = false;
};

void ReleaseDevices(Devices& d) {
    using plat::InputDevice;
    const std::pair<bool*, InputDevice> order[] = {{&d.keyboard, InputDevice::Keyboard},
                                                   {&d.mouse, InputDevice::Mouse},
                                                   {&d.joystick, InputDevice::Joystick}};
    for (const auto& [exists, device] : order) {
        if (!*exists) continue;
        plat::UnacquireInputDevice(d.set, device);
        plat::ReleaseInputDevice(d.set, device);
        *exists = false;
    }
    plat::CloseInputDevices(d.set);
    d.set = nullptr;
}

// The first attached joystick, its axes scaled to -100..100. Its result does not matter to
// the rest of the set-up.
bool SetUpJoystick(Devices& d) {
    if (!d.set) d.set = plat::OpenInputDevices(plat::WindowHandle());
    if (!d.set || !plat::CreateInputDevice(d.set, plat::InputDevice::Joystick)) return false;
    d.joystick = true;
    const int axes = plat::JoystickAxisCount(d.set);
    for (int axis = 0; axis < axes; ++axis)
        if (!plat::SetJoystickAxisRange(d.set, axis, -100, 100)) break;
    plat::AcquireInputDevice(d.set, plat::InputDevice::Joystick);
    Put(*Fields().joystickPresent, uint8_t(1));
    return true;
}

// Keyboard, mouse with a buffer of 16 events, and the joystick; false at the first failing
// step (the caller then releases what was created).
bool SetUpDevices(Devices& d) {
    using plat::InputDevice;
    d.set = plat::OpenInputDevices(plat::WindowHandle());
    if (!d.set) return false;
    if (!plat::CreateInputDevice(d.set, InputDevice::Mouse)) return false;
    d.mouse = true;
    if (!plat::CreateInputDevice(d.set, InputDevice::Keyboard)) return false;
    d.keyboard = true;
    if (!plat::SetMouseBufferSize(d.set, 16)) return false;
    SetUpJoystick(d);
    if (!plat::AcquireInputDevice(d.set, InputDevice::Mouse)) return false;
    if (!plat::AcquireInputDevice(d.set, InputDevice::Keyboard)) return false;
    return true;
}

// Takes the record for one poll, waiting while an inputs call runs; false when the timer was
// stopped meanwhile (a callback may end the engine and join this thread).
bool HoldRecordForPoll(const timers::SlotTicket& ticket) {
    for (int expected = kRecordFree; !g_recordOwner.compare_exchange_weak(expected, kRecordPolling);
         expected = kRecordFree) {
        if (!timers::StillActive(ticket)) return false;
        if (expected == kRecordServing) plat::Sleep(1);
    }
    return true;
}

// Writes the scan-code layout into Keys. It stands there until the render thread puts the
// virtual-key layout back right before the next inputs call, so that call sees virtual keys.
void ReadKeyboard(Devices& d) {
    uint8_t keys[256];
    plat::DeviceRead r = plat::ReadKeyboard(d.set, keys);
    if (r == plat::DeviceRead::Lost) {
        plat::AcquireInputDevice(d.set, plat::InputDevice::Keyboard);
        r = plat::ReadKeyboard(d.set, keys);
    }
    if (r == plat::DeviceRead::Ok) PutKeys(keys);
}

// Drains the mouse's buffered events. A movement field takes the value of the last event of
// its axis in this period, 0 when there was none; the buttons keep their last state.
void ReadMouse(Devices& d) {
    uint32_t dx = 0, dy = 0, wheel = 0;
    const RecordFields& f = Fields();
    uint8_t left = Get(*f.diMouseLeft), right = Get(*f.diMouseRight);
    for (int i = 0; i < kMaxMouseReads; ++i) {
        plat::MouseEvent e;
        plat::DeviceRead r = plat::ReadMouseEvent(d.set, e);
        if (r == plat::DeviceRead::Lost) {
            plat::AcquireInputDevice(d.set, plat::InputDevice::Mouse);
            r = plat::ReadMouseEvent(d.set, e);
        }
        if (r != plat::DeviceRead::Ok) break;
        switch (e.object) {
        case plat::MouseObject::X:
            dx = e.value;
            break;
        case plat::MouseObject::Y:
            dy = e.value;
            break;
        case plat::MouseObject::Wheel:
            wheel = e.value;
            break;
        case plat::MouseObject::Button0:
            left = e.value == 0x80 ? 1 : 0;
            break;
        case plat::MouseObject::Button1:
            right = e.value == 0x80 ? 1 : 0;
            break;
        }
    }
    Put(*f.mouseDX, dx);
    Put(*f.mouseDY, dy);
    Put(*f.mouseWheel, wheel);
    Put(*f.diMouseLeft, left);
    Put(*f.diMouseRight, right);
}

void PublishJoystick(const DIJOYSTATE2& s) {
    DIJOYSTATE2& j = *Fields().joystick;
    for (auto field :
         {&DIJOYSTATE2::lX,   &DIJOYSTATE2::lY,   &DIJOYSTATE2::lZ,   &DIJOYSTATE2::lRx,
          &DIJOYSTATE2::lRy,  &DIJOYSTATE2::lRz,  &DIJOYSTATE2::lVX,  &DIJOYSTATE2::lVY,
          &DIJOYSTATE2::lVZ,  &DIJOYSTATE2::lVRx, &DIJOYSTATE2::lVRy, &DIJOYSTATE2::lVRz,
          &DIJOYSTATE2::lAX,  &DIJOYSTATE2::lAY,  &DIJOYSTATE2::lAZ,  &DIJOYSTATE2::lARx,
          &DIJOYSTATE2::lARy, &DIJOYSTATE2::lARz, &DIJOYSTATE2::lFX,  &DIJOYSTATE2::lFY,
          &DIJOYSTATE2::lFZ,  &DIJOYSTATE2::lFRx, &DIJOYSTATE2::lFRy, &DIJOYSTATE2::lFRz})
        Put(j.*field, s.*field);
    PutAll(j.rglSlider, s.rglSlider);
    PutAll(j.rgdwPOV, s.rgdwPOV);
    PutAll(j.rgbButtons, s.rgbButtons);
    PutAll(j.rglVSlider, s.rglVSlider);
    PutAll(j.rglASlider, s.rglASlider);
    PutAll(j.rglFSlider, s.rglFSlider);
}

void ReadJoystick(Devices& d) {
    if (!plat::PollJoystick(d.set) && !plat::AcquireInputDevice(d.set, plat::InputDevice::Joystick))
        return;
    DIJOYSTATE2 state;
    if (plat::ReadJoystick(d.set, state) == plat::DeviceRead::Ok) PublishJoystick(state);
}

} // namespace

void RefreshKeyStates() {
    uint8_t keys[256];
    plat::GetKeyboardState(keys);
    PutKeys(keys);
}

void BeginInputsCall(bool refreshKeys) {
    for (int expected = kRecordFree;
         !g_recordOwner.compare_exchange_weak(expected, kRecordServing);)
        expected = kRecordFree;
    if (refreshKeys) RefreshKeyStates();
}

void EndInputsCall() {
    g_recordOwner.store(kRecordFree);
}

void MouseUpdate(int32_t wparam, int32_t lparam) {
    const RecordFields& f = Fields();
    Put(*f.mouseX, uint16_t(uint32_t(lparam) & 0xFFFF));
    Put(*f.mouseY, uint16_t(uint32_t(lparam) >> 16));
    Put(*f.mouseLeft, uint8_t((wparam & MK_LBUTTON) ? 1 : 0));
    Put(*f.mouseRight, uint8_t((wparam & MK_RBUTTON) ? 1 : 0));
}

void ResetRecord() {
    // Field by field through the same single stores as every other writer.
    const RecordFields& f = Fields();
    const uint8_t noKeys[256] = {};
    PutKeys(noKeys);
    for (uint32_t* movement : {f.mouseDX, f.mouseDY, f.mouseWheel})
        Put(*movement, 0u);
    for (uint8_t* flag :
         {f.diMouseLeft, f.diMouseRight, f.joystickPresent, f.mouseLeft, f.mouseRight})
        Put(*flag, uint8_t(0));
    Put(*f.mouseX, uint16_t(0));
    Put(*f.mouseY, uint16_t(0));
    PublishJoystick(DIJOYSTATE2{});
}

void ResetJoystick() {
    Put(*Fields().joystickPresent, uint8_t(0));
}

void RunInputThread(timers::SlotTicket ticket) {
    // The options of the start that made this thread; a later start makes a thread of its own.
    const bool direct = HasOption(kPollDevices);
    const SharedRules rules = ThisBuild().rules;
    Devices devices;
    if ((direct || rules.inputThreadAlwaysSetsUp) && !SetUpDevices(devices))
        ReleaseDevices(devices);
    if (timers::Callback(ticket) != nullptr) {
        while (timers::StillActive(ticket)) {
            timers::Sleep(ticket);
            if (!timers::StillActive(ticket)) break;
            if (!HoldRecordForPoll(ticket)) break;
            if (direct) {
                if (devices.keyboard) ReadKeyboard(devices);
                if (devices.mouse) ReadMouse(devices);
                if (Get(*Fields().joystickPresent) && devices.joystick) ReadJoystick(devices);
            } else if (rules.inputThreadAlwaysSetsUp) {
                uint8_t keys[256];
                plat::GetKeyboardState(keys);
                PutKeys(keys);
            }
            g_recordOwner.store(kRecordFree);
            timers::MarkPending(ticket);
        }
    }
    ReleaseDevices(devices);
    timers::Release(ticket);
}

} // namespace krel::input
