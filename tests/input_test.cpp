// The input record: the window's mouse fields, virtual-key states before each inputs call, and
// the devices read by the input thread (scan-code keyboard, buffered mouse, joystick). Real
// keyboard and mouse events come from xdotool in the virtual X server; the joystick is SDL's
// virtual joystick, attached through the platform layer's test hooks.
#include "harness.h"

#include "engine/frame/frame.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/platform/testhooks.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace krel::testing;
namespace plat = krel::plat;

namespace {

// What an inputs call saw in the record.
struct Seen {
    uint8_t keys[256];
    uint32_t dx, dy, wheel;
    bool onRenderThread;
};
std::vector<Seen> g_seen;
std::thread::id g_renderThread;

// A copy of the input record. The input thread writes it while the test reads, each byte with
// a single store, so it is read the same way.
TInputs In() {
    TInputs copy;
    auto* from = reinterpret_cast<uint8_t*>(krelGetInputs());
    auto* to = reinterpret_cast<uint8_t*>(&copy);
    for (size_t i = 0; i < sizeof copy; ++i)
        to[i] = std::atomic_ref<uint8_t>(from[i]).load(std::memory_order_relaxed);
    return copy;
}

void InputsProc(uint32_t) {
    const TInputs in = In();
    Seen s;
    std::memcpy(s.keys, in.Keys, sizeof s.keys);
    s.dx = in.MouseDX;
    s.dy = in.MouseDY;
    s.wheel = in.MouseWheel;
    s.onRenderThread = std::this_thread::get_id() == g_renderThread;
    g_seen.push_back(s);
}

void IdleTimer(uint32_t) {}

// Starts the engine with the inputs procedure in callback slot 2 (or none) and lets the
// window's first messages pass; frames can then be drawn one by one with krelRender.
TCallProcs g_procs{};
uint32_t Start(uint16_t options, uint32_t interval, bool withInputsProc = true,
               bool withLog = false) {
    g_seen.clear();
    *krelGetInputs() = TInputs{}; // as at library load, whatever ran before in this process
    g_renderThread = std::this_thread::get_id();
    g_procs[2] = withInputsProc ? reinterpret_cast<void*>(InputsProc) : nullptr;
    const uint32_t window = krelInit(uint16_t(withLog ? options : options | optNoLog), &g_procs, 0,
                                     0, 320, 240, "input", interval);
    Settle();
    krel::Frame().running = true;
    return window;
}

// Pumps the window system's events (which feeds the devices) until the condition holds; with
// `frames` it also draws frames, so that due inputs calls run. Real time, generous limit.
template <typename F>
bool PumpUntil(F condition, bool frames = false, int limitMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        PumpMessages();
        if (frames) krelRender();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

void PumpFor(int ms, bool frames = false) {
    PumpUntil([] { return false; }, frames, ms);
}

bool HaveXdotool() {
    return std::getenv("DISPLAY") && std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

bool Xdo(const std::string& args) {
    return std::system(("xdotool " + args).c_str()) == 0;
}

// True when an inputs call since the last clearing of g_seen saw what `pick` looks for.
template <typename Pick>
bool ACallSaw(Pick pick) {
    for (const Seen& s : g_seen)
        if (pick(s)) return true;
    return false;
}

// Acts through xdotool while frames go on being drawn, until an inputs call sees what `pick`
// looks for. The input thread reads the device as the events arrive, and each poll's values
// stand until the next poll: frames running meanwhile read them. A frame slower than the
// period (the sanitizers) lets the next poll replace them first: act again.
template <typename Pick>
bool ActUntilACallSees(const std::string& action, Pick pick) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        g_seen.clear();
        bool acted = false;
        std::thread act([&] { acted = Xdo(action); });
        const bool seen = PumpUntil([&] { return ACallSaw(pick); }, true, 2000);
        act.join();
        if (!acted) return false;
        if (seen) return true;
    }
    return false;
}

// Takes the engine down and waits until the input thread has let go of its devices.
struct Ended {
    ~Ended() {
        krelDestroy();
        PumpUntil([] { return plat::test::OpenInputDeviceSets() == 0; });
        plat::test::DetachVirtualJoystick();
    }
};

} // namespace

TEST(Input, WindowMouseFieldsFollowTheFourMouseMessagesOnly) {
    Ended ended;
    Start(0, 5); // no optInputsTimer: no input thread
    struct Row {
        uint32_t msg;
        int32_t wparam, lparam;
        uint16_t x, y;
        uint8_t left, right;
    } rows[] = {
        {WM_MOUSEMOVE, MK_RBUTTON, 10 | 20 << 16, 10, 20, 0, 1},
        {WM_LBUTTONDOWN, MK_LBUTTON, 30 | 40 << 16, 30, 40, 1, 0},
        {WM_LBUTTONDBLCLK, MK_LBUTTON | MK_RBUTTON, 0xFFFF | 5 << 16, 65535, 5, 1, 1},
        {WM_LBUTTONUP, 0, 7 | 8 << 16, 7, 8, 0, 0},
    };
    for (const Row& r : rows) {
        Deliver(r.msg, r.wparam, r.lparam);
        EXPECT_EQ(In().MouseX, r.x) << r.msg;
        EXPECT_EQ(In().MouseY, r.y) << r.msg;
        EXPECT_EQ(In().MouseLeft, r.left) << r.msg;
        EXPECT_EQ(In().MouseRight, r.right) << r.msg;
    }
    // Right- and middle-button messages leave the fields alone.
    for (uint32_t msg : {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN})
        Deliver(msg, MK_RBUTTON | MK_MBUTTON, 99 | 99 << 16);
    EXPECT_EQ(In().MouseX, 7);
    EXPECT_EQ(In().MouseY, 8);
    EXPECT_EQ(In().MouseRight, 0);

    // Without the input timer nothing calls the inputs procedure or writes the key states, and
    // no timer slot is taken.
    Deliver(WM_KEYDOWN, 'A', 0);
    PumpFor(60, true);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(In().Keys['A'], 0);
    EXPECT_EQ(krelAddTimer(0, IdleTimer, 100000), 0);
}

TEST(Input, InputsCallSeesVirtualKeyStatesRefreshedJustBeforeIt) {
    Ended ended;
    // A joystick is attached, but without optDirectInput nothing reads it.
    const bool joystick = plat::test::AttachVirtualJoystick(2, 4, 1);
    Start(optInputsTimer, 20);

    Deliver(WM_KEYDOWN, 'A', 0);
    ASSERT_TRUE(PumpUntil([] { return !g_seen.empty(); }, true));
    EXPECT_TRUE(g_seen.back().onRenderThread);
    EXPECT_EQ(g_seen.back().keys['A'], 0x81); // down, toggled by the press

    Deliver(WM_KEYUP, 'A', 0);
    Deliver(WM_KEYDOWN, VK_LEFT, 0);
    size_t before = g_seen.size();
    ASSERT_TRUE(PumpUntil([&] { return g_seen.size() > before; }, true));
    EXPECT_EQ(g_seen.back().keys['A'], 0x01);
    EXPECT_EQ(g_seen.back().keys[VK_LEFT] & 0x80, 0x80);

    // Between calls the record is not refreshed.
    Deliver(WM_KEYDOWN, 'B', 0);
    PumpFor(60);
    EXPECT_EQ(In().Keys['B'], 0);

    // The device fields stay untouched.
    EXPECT_EQ(In().MouseDX | In().MouseDY | In().MouseWheel, 0u);
    EXPECT_EQ(In().DIMouseLeft | In().DIMouseRight | In().JoystickPresent, 0);
    if (joystick) {
        EXPECT_EQ(In().Joystick.rgdwPOV[0], 0u); // never polled
    }
}

TEST(Input, DirectInputKeyboardGivesScanCodeStates) {
    if (!HaveXdotool()) GTEST_SKIP() << "xdotool and an X display are needed";
    Ended ended;
    // No frames are drawn, so nothing puts the virtual-key layout back between polls.
    const uint32_t window = Start(optInputsTimer | optDirectInput, 10);
    ASSERT_TRUE(Xdo("windowfocus --sync " + std::to_string(window)));

    struct Key {
        const char* name;
        uint8_t code;
    } keys[] = {{"a", 0x1E},    {"Escape", 0x01},   {"Control_R", 0x9D}, {"Left", 0xCB},
                {"Down", 0xD0}, {"KP_Enter", 0x9C}, {"F12", 0x58}};
    for (const Key& k : keys) {
        ASSERT_TRUE(Xdo(std::string("keydown ") + k.name));
        EXPECT_TRUE(PumpUntil([&] { return In().Keys[k.code] == 0x80; })) << k.name;
        ASSERT_TRUE(Xdo(std::string("keyup ") + k.name));
        EXPECT_TRUE(PumpUntil([&] { return In().Keys[k.code] == 0; })) << k.name;
    }
    // Indexed by scan code: 'A' (0x41) is the scan code of F7, which is not down.
    ASSERT_TRUE(Xdo("keydown a"));
    ASSERT_TRUE(PumpUntil([] { return In().Keys[0x1E] == 0x80; }));
    EXPECT_EQ(In().Keys['A'], 0);

    // A lost keyboard is taken again by the next read.
    plat::test::LoseInputDevices();
    ASSERT_TRUE(Xdo("keyup a keydown s"));
    EXPECT_TRUE(PumpUntil([] { return In().Keys[0x1F] == 0x80 && In().Keys[0x1E] == 0; }));
    Xdo("keyup s");
}

TEST(Input, DirectInputMouseMovementWheelAndButtons) {
    if (!HaveXdotool()) GTEST_SKIP() << "xdotool and an X display are needed";
    Ended ended;
    // A long period, so that every poll's values reach an inputs call before the next poll.
    const uint32_t window = Start(optInputsTimer | optDirectInput, 60);
    ASSERT_TRUE(Xdo("mousemove --window " + std::to_string(window) + " 100 80"));
    // The window's mouse fields follow the cursor.
    ASSERT_TRUE(PumpUntil([] { return In().MouseX == 100 && In().MouseY == 80; }, true));

    // Relative movement: a leftward move reads as a large unsigned value.
    ASSERT_TRUE(
        ActUntilACallSees("mousemove_relative -- -7 3", [](const Seen& s) { return s.dx != 0; }));
    EXPECT_TRUE(ACallSaw([](const Seen& s) { return s.dx == 0xFFFFFFF9u && s.dy == 3; }));
    // A period without events leaves the movement fields at 0.
    size_t before = g_seen.size();
    ASSERT_TRUE(PumpUntil([&] { return g_seen.size() >= before + 2; }, true));
    EXPECT_EQ(g_seen.back().dx | g_seen.back().dy | g_seen.back().wheel, 0u);

    // Wheel: 120 per notch, down is negative.
    EXPECT_TRUE(ActUntilACallSees("click 4", [](const Seen& s) { return s.wheel == 120; }));
    EXPECT_TRUE(ActUntilACallSees("click 5", [](const Seen& s) { return s.wheel == 0xFFFFFF88u; }));

    // Buttons: the device's flags, and the window's flags that only left-button and move
    // messages change.
    ASSERT_TRUE(Xdo("mousedown 1"));
    EXPECT_TRUE(PumpUntil([] { return In().DIMouseLeft == 1 && In().MouseLeft == 1; }, true));
    ASSERT_TRUE(Xdo("mouseup 1 mousedown 3"));
    EXPECT_TRUE(PumpUntil([] { return In().DIMouseLeft == 0 && In().DIMouseRight == 1; }, true));
    EXPECT_EQ(In().MouseLeft, 0);
    EXPECT_EQ(In().MouseRight, 0);
    ASSERT_TRUE(Xdo("mouseup 3"));
    EXPECT_TRUE(PumpUntil([] { return In().DIMouseRight == 0; }, true));
}

TEST(Input, DirectInputMouseSeesTheDeviceWhereverThePointerIs) {
    if (!HaveXdotool()) GTEST_SKIP() << "xdotool and an X display are needed";
    Ended ended;
    Start(optInputsTimer | optDirectInput, 20);
    // Over the root window, far from the engine window (320 x 240 at the top left): the
    // window hears nothing of it, the device everything.
    ASSERT_TRUE(Xdo("mousemove 900 700"));
    ASSERT_TRUE(Xdo("mousedown 1"));
    EXPECT_TRUE(PumpUntil([] { return In().DIMouseLeft == 1; }, true)) << "press not seen";
    ASSERT_TRUE(Xdo("mousedown 3"));
    EXPECT_TRUE(PumpUntil([] { return In().DIMouseRight == 1; }, true));
    // Movement and the wheel reach an inputs call.
    EXPECT_TRUE(ActUntilACallSees("mousemove_relative -- 6 -5",
                                  [](const Seen& s) { return s.dx == 6 && s.dy == 0xFFFFFFFBu; }));
    EXPECT_TRUE(ActUntilACallSees("click 5", [](const Seen& s) { return s.wheel == 0xFFFFFF88u; }));
    ASSERT_TRUE(Xdo("mouseup 1 mouseup 3"));
    EXPECT_TRUE(PumpUntil([] { return In().DIMouseLeft == 0 && In().DIMouseRight == 0; }, true));
    EXPECT_EQ(In().MouseLeft | In().MouseRight, 0);
}

TEST(Input, WithoutRawDeviceEventsTheMouseFallsBackToTheWindowAndSaysSoOnce) {
    if (!HaveXdotool()) GTEST_SKIP() << "xdotool and an X display are needed";
    Ended ended;
    struct NoRawEvents {
        NoRawEvents() { plat::test::DisableRawMouse(true); }
        ~NoRawEvents() { plat::test::DisableRawMouse(false); }
    } noRawEvents;
    const uint32_t window = Start(optInputsTimer | optDirectInput, 10, true, true);
    // The device mouse still reads the pointer over the engine window.
    ASSERT_TRUE(Xdo("mousemove --window " + std::to_string(window) + " 100 80 mousedown 1"));
    EXPECT_TRUE(PumpUntil([] { return In().DIMouseLeft == 1; }, true));
    ASSERT_TRUE(Xdo("mouseup 1"));
    EXPECT_TRUE(PumpUntil([] { return In().DIMouseLeft == 0 && g_seen.size() > 5; }, true));
    int lines = 0;
    for (const std::string& line : LogLines())
        lines += line.find("Device mouse:") == 0;
    EXPECT_EQ(lines, 1) << ReadLog();
}

TEST(Input, MouseBufferKeepsTheLatestSixteenEvents) {
    if (!HaveXdotool()) GTEST_SKIP() << "xdotool and an X display are needed";
    Ended ended;
    const uint32_t window = Start(0, 10);
    ASSERT_TRUE(Xdo("mousemove --window " + std::to_string(window) + " 20 100"));
    PumpUntil([] { return In().MouseX == 20; });

    plat::InputDevices* set = plat::OpenInputDevices(window);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(plat::CreateInputDevice(set, plat::InputDevice::Mouse));
    ASSERT_TRUE(plat::SetMouseBufferSize(set, 16));
    ASSERT_TRUE(plat::AcquireInputDevice(set, plat::InputDevice::Mouse));
    // Twenty moves to the right by 1, 2, ..., 20 pixels: X events only.
    std::string moves;
    for (int i = 1; i <= 20; ++i)
        moves += " mousemove_relative " + std::to_string(i) + " 0";
    ASSERT_TRUE(Xdo(moves));
    PumpUntil([] { return In().MouseX == 20 + 210; });

    std::vector<uint32_t> xs;
    plat::MouseEvent e;
    while (plat::ReadMouseEvent(set, e) == plat::DeviceRead::Ok) {
        EXPECT_EQ(e.object, plat::MouseObject::X);
        xs.push_back(e.value);
    }
    ASSERT_EQ(xs.size(), 16u);
    EXPECT_EQ(xs.front(), 5u);
    EXPECT_EQ(xs.back(), 20u);
    EXPECT_EQ(plat::ReadMouseEvent(set, e), plat::DeviceRead::Empty);
    plat::CloseInputDevices(set);
}

TEST(Input, JoystickAxesButtonsPovAndReacquisition) {
    Ended ended;
    if (!plat::test::AttachVirtualJoystick(8, 16, 2)) GTEST_SKIP() << "no virtual joysticks";
    Start(optInputsTimer | optDirectInput, 10);
    ASSERT_TRUE(PumpUntil([] { return In().JoystickPresent == 1; }));

    // Every axis reads -100 at one end and 100 at the other.
    const int16_t raw[8] = {-32768, 32767, 0, -32768, 32767, 0, 32767, -32768};
    const int32_t want[8] = {-100, 100, 0, -100, 100, 0, 100, -100};
    for (int i = 0; i < 8; ++i)
        plat::test::SetVirtualJoystickAxis(i, raw[i]);
    plat::test::SetVirtualJoystickButton(0, true);
    plat::test::SetVirtualJoystickButton(15, true);
    auto axes = [] {
        const DIJOYSTATE2 j = In().Joystick;
        return std::vector<int32_t>{j.lX,  j.lY,  j.lZ,           j.lRx,
                                    j.lRy, j.lRz, j.rglSlider[0], j.rglSlider[1]};
    };
    EXPECT_TRUE(PumpUntil([&] {
        return axes() == std::vector<int32_t>(want, want + 8) &&
               In().Joystick.rgbButtons[15] == 0x80;
    })) << "lX "
        << In().Joystick.lX << " lY " << In().Joystick.lY;
    EXPECT_EQ(In().Joystick.rgbButtons[0], 0x80);
    EXPECT_EQ(In().Joystick.rgbButtons[1], 0);
    EXPECT_EQ(In().Joystick.rgbButtons[16], 0);
    EXPECT_EQ(In().Joystick.lVX | In().Joystick.lFRz, 0);

    // POV in hundredths of degrees clockwise from north; centred and missing hats 0xFFFFFFFF.
    struct Pov {
        uint8_t hat;
        uint32_t pov;
    } povs[] = {{1, 0},      {3, 4500},  {2, 9000},  {6, 13500},      {4, 18000},
                {12, 22500}, {8, 27000}, {9, 31500}, {0, 0xFFFFFFFFu}};
    for (const Pov& p : povs) {
        plat::test::SetVirtualJoystickHat(0, p.hat);
        EXPECT_TRUE(PumpUntil([&] { return In().Joystick.rgdwPOV[0] == p.pov; })) << int(p.hat);
    }
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(In().Joystick.rgdwPOV[i], 0xFFFFFFFFu) << i;

    // Unplugged: the last state stays. Plugged in again: taken again by the next read.
    plat::test::DetachVirtualJoystick();
    PumpFor(50);
    EXPECT_EQ(In().Joystick.lX, -100);
    ASSERT_TRUE(plat::test::AttachVirtualJoystick(8, 16, 2));
    plat::test::SetVirtualJoystickAxis(0, 32767);
    EXPECT_TRUE(PumpUntil([] { return In().Joystick.lX == 100; }));
    EXPECT_EQ(In().JoystickPresent, 1);

    // The thread releases its devices within a period of the engine going down.
    krelDestroy();
    EXPECT_TRUE(PumpUntil([] { return plat::test::OpenInputDeviceSets() == 0; }));
}

TEST(Input, NilInputsCallbackSetsUpReleasesAndEndsAtOnce) {
    Ended ended;
    const bool joystick = plat::test::AttachVirtualJoystick(2, 2, 1);
    Start(optInputsTimer | optDirectInput, 10, false);
    if (joystick) {
        EXPECT_TRUE(PumpUntil([] { return In().JoystickPresent == 1; }));
    }
    EXPECT_TRUE(PumpUntil([] { return plat::test::OpenInputDeviceSets() == 0; }));
    // Its slot is free again.
    EXPECT_TRUE(PumpUntil([] {
        const int32_t slot = krelAddTimer(0, IdleTimer, 100000);
        krelDeleteTimer(slot);
        return slot == 0;
    }));
    // No device was polled: a read would have written the centred POV.
    PumpFor(40);
    const DIJOYSTATE2 zero{};
    const DIJOYSTATE2 polled = In().Joystick;
    EXPECT_EQ(std::memcmp(&polled, &zero, sizeof zero), 0);
}

TEST(Input, FailedDeviceSetUpKeepsTheInputsCallbackRunning) {
    Ended ended;
    const bool joystick = plat::test::AttachVirtualJoystick(2, 2, 1);
    plat::test::FailNextInputDevices();
    Start(optInputsTimer | optDirectInput, 10);
    Deliver(WM_KEYDOWN, 'Q', 0);
    ASSERT_TRUE(PumpUntil([] { return g_seen.size() >= 3; }, true));
    EXPECT_EQ(g_seen.back().keys['Q'] & 0x80, 0x80);
    EXPECT_EQ(plat::test::OpenInputDeviceSets(), 0);
    EXPECT_EQ(In().JoystickPresent, 0);
    if (joystick) {
        EXPECT_EQ(In().Joystick.rgdwPOV[0], 0u);
    }
}

namespace {

// Voluntary context switches of the calling thread: each time it went to sleep.
long SleepsOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}
long g_sleepsAtDeactivation = 0, g_sleepsAtDestroy = 0;
int32_t MeasureIdle(uint32_t msg, int32_t wparam, int32_t) {
    if (msg == WM_ACTIVATEAPP && wparam == 0) g_sleepsAtDeactivation = SleepsOfThisThread();
    if (msg == WM_DESTROY) g_sleepsAtDestroy = SleepsOfThisThread();
    return 0;
}

} // namespace

TEST(Input, InactiveLoopSleepsEvenWithAJoystickOpen) {
    Ended ended;
    if (!plat::test::AttachVirtualJoystick(2, 2, 1)) GTEST_SKIP() << "no virtual joysticks";
    TCallProcs procs = {reinterpret_cast<void*>(MeasureIdle), nullptr, nullptr, nullptr};
    krelInit(optNoLog, &procs, 0, 0, 100, 80, "idle", 0);
    plat::test::InjectMessage(WM_ACTIVATEAPP, 0, 0); // another application is active
    std::thread exiter([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        krelExit();
    });
    krelStart();
    exiter.join();
    // A loop that polls wakes up every millisecond or so; a waiting one a handful of times.
    EXPECT_LT(g_sleepsAtDestroy - g_sleepsAtDeactivation, 40);
}
