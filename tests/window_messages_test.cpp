// Keyboard and mouse messages as a Windows game sees them in its window callback: key messages
// with their LParam bits, typed characters, system keys, the keypad, lock states, modifier
// flags and double clicks of every button. Real input events come from xdotool in the virtual
// X server.
#include "harness.h"

#include "engine/platform/platform.h"
#include "engine/platform/sdl_internal.h"

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would hide.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace krel::testing;
namespace plat = krel::plat;

namespace {

struct Msg {
    uint32_t msg;
    int32_t wparam;
    uint32_t lparam;
    bool operator==(const Msg& o) const {
        return msg == o.msg && wparam == o.wparam && lparam == o.lparam;
    }
};
std::ostream& operator<<(std::ostream& os, const Msg& m) {
    return os << std::hex << "{0x" << m.msg << ", 0x" << m.wparam << ", 0x" << m.lparam << "}"
              << std::dec;
}

bool IsKeyboard(uint32_t msg) {
    return msg >= WM_KEYDOWN && msg <= WM_SYSCHAR;
}
bool IsButton(uint32_t msg) {
    return msg >= WM_LBUTTONDOWN && msg <= WM_MBUTTONDBLCLK;
}

std::vector<Msg> g_msgs;
int32_t RecordInput(uint32_t msg, int32_t wparam, int32_t lparam) {
    if (IsKeyboard(msg) || IsButton(msg)) g_msgs.push_back(Msg{msg, wparam, uint32_t(lparam)});
    return 0;
}

bool HaveXdotool() {
    return std::getenv("DISPLAY") && std::system("command -v xdotool >/dev/null 2>&1") == 0;
}
bool Xdo(const std::string& args) {
    return std::system(("LC_ALL=C.UTF-8 xdotool " + args).c_str()) == 0;
}

// Pumps messages until `count` recorded messages arrived (real time, generous limit).
bool WaitForMessages(size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        PumpMessages();
        if (g_msgs.size() >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A little longer, so that messages beyond the expected ones show up too.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PumpMessages();
    return g_msgs.size() >= count;
}

class WindowMessages : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveXdotool()) GTEST_SKIP() << "xdotool and an X display are needed";
        TCallProcs procs = {reinterpret_cast<void*>(RecordInput), nullptr, nullptr, nullptr};
        window_ = StartEngine(optNoLog, &procs, 200, 150);
        ASSERT_TRUE(Xdo("windowfocus --sync " + std::to_string(window_)));
        ASSERT_TRUE(Xdo("mousemove --window " + std::to_string(window_) + " 40 30"));
        Settle();
        g_msgs.clear();
    }
    void TearDown() override {
        krelDestroy();
        UseRealClock();
    }
    // Runs xdotool and returns the keyboard and button messages it caused.
    std::vector<Msg> Input(const std::string& args, size_t expected) {
        g_msgs.clear();
        EXPECT_TRUE(Xdo(args)) << args;
        EXPECT_TRUE(WaitForMessages(expected)) << args;
        return g_msgs;
    }
    uint32_t window_ = 0;
};

// LParam of a key message: scan code, flags (KF_*) and repeat count 1.
uint32_t KeyL(uint32_t scan, uint32_t flags = 0) {
    return 1u | (scan << 16) | (flags << 16);
}
const uint32_t kUp = KF_UP | KF_REPEAT;

} // namespace

TEST_F(WindowMessages, KeysAndTypedCharacters) {
    struct Case {
        const char* xdo;
        std::vector<Msg> want;
    } cases[] = {
        // A letter: its key, then its character, then the key going up.
        {"key a",
         {{WM_KEYDOWN, 'A', KeyL(0x1E)},
          {WM_CHAR, 'a', KeyL(0x1E)},
          {WM_KEYUP, 'A', KeyL(0x1E, kUp)}}},
        {"keydown shift key b keyup shift",
         {{WM_KEYDOWN, VK_SHIFT, KeyL(0x2A)},
          {WM_KEYDOWN, 'B', KeyL(0x30)},
          {WM_CHAR, 'B', KeyL(0x30)},
          {WM_KEYUP, 'B', KeyL(0x30, kUp)},
          {WM_KEYUP, VK_SHIFT, KeyL(0x2A, kUp)}}},
        // Extended keys carry bit 24; keys without text give no character.
        {"key Right",
         {{WM_KEYDOWN, VK_RIGHT, KeyL(0x4D, KF_EXTENDED)},
          {WM_KEYUP, VK_RIGHT, KeyL(0x4D, KF_EXTENDED | kUp)}}},
        {"keydown 105 keyup 105", // right Ctrl
         {{WM_KEYDOWN, VK_CONTROL, KeyL(0x1D, KF_EXTENDED)},
          {WM_KEYUP, VK_CONTROL, KeyL(0x1D, KF_EXTENDED | kUp)}}},
        // Keys that type control characters.
        {"key BackSpace Return Escape Tab",
         {{WM_KEYDOWN, VK_BACK, KeyL(0x0E)},
          {WM_CHAR, 0x08, KeyL(0x0E)},
          {WM_KEYUP, VK_BACK, KeyL(0x0E, kUp)},
          {WM_KEYDOWN, VK_RETURN, KeyL(0x1C)},
          {WM_CHAR, 0x0D, KeyL(0x1C)},
          {WM_KEYUP, VK_RETURN, KeyL(0x1C, kUp)},
          {WM_KEYDOWN, VK_ESCAPE, KeyL(0x01)},
          {WM_CHAR, 0x1B, KeyL(0x01)},
          {WM_KEYUP, VK_ESCAPE, KeyL(0x01, kUp)},
          {WM_KEYDOWN, VK_TAB, KeyL(0x0F)},
          {WM_CHAR, 0x09, KeyL(0x0F)},
          {WM_KEYUP, VK_TAB, KeyL(0x0F, kUp)}}},
        {"keydown ctrl key c keyup ctrl",
         {{WM_KEYDOWN, VK_CONTROL, KeyL(0x1D)},
          {WM_KEYDOWN, 'C', KeyL(0x2E)},
          {WM_CHAR, 0x03, KeyL(0x2E)},
          {WM_KEYUP, 'C', KeyL(0x2E, kUp)},
          {WM_KEYUP, VK_CONTROL, KeyL(0x1D, kUp)}}},
        // With Alt held: system keys and a system character. Alt goes up as a plain key after
        // another key was pressed with it, and as a system key alone.
        {"keydown alt key x keyup alt",
         {{WM_SYSKEYDOWN, VK_MENU, KeyL(0x38, KF_ALTDOWN)},
          {WM_SYSKEYDOWN, 'X', KeyL(0x2D, KF_ALTDOWN)},
          {WM_SYSCHAR, 'x', KeyL(0x2D, KF_ALTDOWN)},
          {WM_SYSKEYUP, 'X', KeyL(0x2D, KF_ALTDOWN | kUp)},
          {WM_KEYUP, VK_MENU, KeyL(0x38, kUp)}}},
        {"key Alt_L",
         {{WM_SYSKEYDOWN, VK_MENU, KeyL(0x38, KF_ALTDOWN)},
          {WM_SYSKEYUP, VK_MENU, KeyL(0x38, kUp)}}},
        {"key F10", {{WM_SYSKEYDOWN, VK_F10, KeyL(0x44)}, {WM_SYSKEYUP, VK_F10, KeyL(0x44, kUp)}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Input(c.xdo, c.want.size()), c.want) << c.xdo;

    // A key held down repeats: every press after the first has the previous-state bit.
    const std::vector<Msg> held = Input("keydown x sleep 0.8 keyup x", 5);
    ASSERT_GE(held.size(), 5u);
    EXPECT_EQ(held[0], (Msg{WM_KEYDOWN, 'X', KeyL(0x2D)}));
    EXPECT_EQ(held[1], (Msg{WM_CHAR, 'x', KeyL(0x2D)}));
    for (size_t i = 2; i + 1 < held.size(); ++i)
        EXPECT_EQ(held[i], (Msg{i % 2 ? uint32_t(WM_CHAR) : uint32_t(WM_KEYDOWN), i % 2 ? 'x' : 'X',
                                KeyL(0x2D, KF_REPEAT)}))
            << i;
    EXPECT_EQ(held.back(), (Msg{WM_KEYUP, 'X', KeyL(0x2D, kUp)}));
}

TEST_F(WindowMessages, CharactersAreWindows1252BytesElseUtf16Units) {
    // The key between left Shift and Z (X keycode 94) is given each character in turn.
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    struct Case {
        KeySym keysym;
        std::vector<int32_t> chars;
    } cases[] = {
        {XK_e, {'e'}},
        {XK_eacute, {0xE9}},                     // the same byte in Windows-1252
        {XK_EuroSign, {0x80}},                   // 0x80 in Windows-1252
        {XK_oe, {0x9C}},                         // 0x9C in Windows-1252
        {XK_Greek_OMEGA, {0x03A9}},              // none in Windows-1252: its UTF-16 unit
        {0x1000000 + 0x1D11E, {0xD834, 0xDD1E}}, // beyond 16 bits: a surrogate pair
    };
    for (const Case& c : cases) {
        KeySym syms[2] = {c.keysym, c.keysym};
        XChangeKeyboardMapping(dpy, 94, 2, syms, 1);
        XSync(dpy, False);
        Settle(); // the window system takes the new mapping
        std::vector<int32_t> chars;
        for (const Msg& m : Input("key 94", 3))
            if (m.msg == WM_CHAR) chars.push_back(m.wparam);
        EXPECT_EQ(chars, c.chars) << std::hex << c.keysym;
    }
    KeySym original[2] = {XK_less, XK_greater};
    XChangeKeyboardMapping(dpy, 94, 2, original, 1);
    XCloseDisplay(dpy);
}

TEST_F(WindowMessages, KeypadFollowsNumLockAndLocksStartFromTheDisplay) {
    uint8_t keys[256];
    plat::GetKeyboardState(keys);
    const bool numLockWasOn = keys[VK_NUMLOCK] & 1;
    if (numLockWasOn) Input("key Num_Lock", 2);

    // NumLock off: the navigation keys, not extended (unlike the arrow block's keys).
    EXPECT_EQ(Input("key KP_Left KP_Home KP_Begin KP_Delete", 8),
              (std::vector<Msg>{{WM_KEYDOWN, VK_LEFT, KeyL(0x4B)},
                                {WM_KEYUP, VK_LEFT, KeyL(0x4B, kUp)},
                                {WM_KEYDOWN, VK_HOME, KeyL(0x47)},
                                {WM_KEYUP, VK_HOME, KeyL(0x47, kUp)},
                                {WM_KEYDOWN, VK_CLEAR, KeyL(0x4C)},
                                {WM_KEYUP, VK_CLEAR, KeyL(0x4C, kUp)},
                                {WM_KEYDOWN, VK_DELETE, KeyL(0x53)},
                                {WM_KEYUP, VK_DELETE, KeyL(0x53, kUp)}}));
    // NumLock on: digits that type.
    Input("key Num_Lock", 2);
    plat::GetKeyboardState(keys);
    EXPECT_EQ(keys[VK_NUMLOCK] & 1, 1);
    EXPECT_EQ(Input("key KP_Left", 3), (std::vector<Msg>{{WM_KEYDOWN, VK_NUMPAD4, KeyL(0x4B)},
                                                         {WM_CHAR, '4', KeyL(0x4B)},
                                                         {WM_KEYUP, VK_NUMPAD4, KeyL(0x4B, kUp)}}));
    EXPECT_EQ(Input("key KP_Enter", 3),
              (std::vector<Msg>{{WM_KEYDOWN, VK_RETURN, KeyL(0x1C, KF_EXTENDED)},
                                {WM_CHAR, 0x0D, KeyL(0x1C, KF_EXTENDED)},
                                {WM_KEYUP, VK_RETURN, KeyL(0x1C, KF_EXTENDED | kUp)}}));

    // A new engine window takes the lock state the display has, NumLock on now.
    krelDestroy();
    TCallProcs procs = {reinterpret_cast<void*>(RecordInput), nullptr, nullptr, nullptr};
    window_ = StartEngine(optNoLog, &procs, 200, 150);
    plat::GetKeyboardState(keys);
    EXPECT_EQ(keys[VK_NUMLOCK] & 1, 1);
    EXPECT_EQ(keys[VK_CAPITAL] & 1, 0);
    ASSERT_TRUE(Xdo("windowfocus --sync " + std::to_string(window_)));
    Settle();
    if (!numLockWasOn) Input("key Num_Lock", 2);
}

TEST_F(WindowMessages, MoreKeysMap) {
    // Keys by their X keycodes in the virtual X server.
    struct Case {
        const char* keycode;
        int32_t vk;
        uint32_t lparam;
    } cases[] = {
        {"94", VK_OEM_102, KeyL(0x56)}, {"191", VK_F13, KeyL(0x64)}, {"198", VK_F20, KeyL(0x6B)}};
    for (const Case& c : cases) {
        const std::vector<Msg> got = Input(std::string("key ") + c.keycode, 2);
        ASSERT_FALSE(got.empty()) << c.keycode;
        EXPECT_EQ(got.front(), (Msg{WM_KEYDOWN, c.vk, c.lparam})) << c.keycode;
    }
}

TEST(KeyTables, KeysTheVirtualServerCannotType) {
    struct Case {
        SDL_Scancode scancode;
        int vk;
    } cases[] = {{SDL_SCANCODE_KP_COMMA, VK_SEPARATOR},
                 {SDL_SCANCODE_F24, VK_F24},
                 {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102}};
    for (const Case& c : cases) {
        SDL_Keysym key{};
        key.scancode = c.scancode;
        key.sym = SDL_SCANCODE_TO_KEYCODE(c.scancode);
        EXPECT_EQ(plat::VirtualKeyOf(key), c.vk) << c.scancode;
    }
}

TEST_F(WindowMessages, MouseFlagsCarryShiftAndControlAndEveryButtonDoubleClicks) {
    const uint32_t at = 40 | 30 << 16;
    EXPECT_EQ(Input("keydown shift click 1 keyup shift", 2),
              (std::vector<Msg>{{WM_KEYDOWN, VK_SHIFT, KeyL(0x2A)},
                                {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at},
                                {WM_LBUTTONUP, MK_SHIFT, at},
                                {WM_KEYUP, VK_SHIFT, KeyL(0x2A, kUp)}}));
    EXPECT_EQ(Input("keydown ctrl mousedown 3 mousemove_relative 0 0 mouseup 3 keyup ctrl", 4)[1],
              (Msg{WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, at}));
    Xdo("sleep 0.6"); // no double click with the clicks before
    struct Case {
        int button;
        uint32_t down, dbl, up;
    } cases[] = {{1, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
                 {3, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP},
                 {2, WM_MBUTTONDOWN, WM_MBUTTONDBLCLK, WM_MBUTTONUP}};
    for (const Case& c : cases) {
        const int32_t flag = c.button == 1 ? MK_LBUTTON : c.button == 3 ? MK_RBUTTON : MK_MBUTTON;
        EXPECT_EQ(
            Input("click --repeat 2 --delay 50 " + std::to_string(c.button), 4),
            (std::vector<Msg>{{c.down, flag, at}, {c.up, 0, at}, {c.dbl, flag, at}, {c.up, 0, at}}))
            << c.button;
        Xdo("sleep 0.6");
    }
}

namespace {

int g_escapes = 0;
int32_t CountEscapes(uint32_t msg, int32_t wparam, int32_t) {
    if (msg == WM_KEYDOWN && wparam == VK_ESCAPE) ++g_escapes;
    return 0;
}

} // namespace

// SDL holds the keyboard focus back for a while after a window goes full screen; keys that the
// X server delivers to the window meanwhile are the engine window's all the same.
TEST(KeysAtStart, EveryTapRightAfterAFullScreenWindowAppearsIsSeen) {
    if (!HaveXdotool()) GTEST_SKIP() << "xdotool and an X display are needed";
    BusyProcesses load(2);
    TCallProcs procs = {reinterpret_cast<void*>(CountEscapes), nullptr, nullptr, nullptr};
    const uint32_t window = krelInit(optNoLog | optFullScreen | optChangeDisplayMode, &procs, 0, 0,
                                     1024, 768, "taps", 10);
    ASSERT_NE(window, 0u);
    // The taps reach the window before the engine has looked at any of its events.
    ASSERT_TRUE(WaitForInputFocus(window));
    std::string taps = "key --delay 0";
    for (int i = 0; i < 10; ++i)
        taps += " Escape";
    ASSERT_TRUE(Xdo(taps));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_escapes < 10 && std::chrono::steady_clock::now() < end) {
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(g_escapes, 10);
    EXPECT_EQ(krelGetAsyncKeyState(VK_ESCAPE), 1); // up, pressed since the last look
    krelDestroy();
}
