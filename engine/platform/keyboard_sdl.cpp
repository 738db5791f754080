// Keyboard tables and the window system's key states: SDL keys to virtual-key codes, and the
// state of every virtual key as the message pump last saw it.
#include "engine/platform/sdl_internal.h"
#include "engine/platform/session.h"
#include "kestrel_platform.h"

#include <X11/XKBlib.h>

#include <array>
#include <atomic>
#include <utility>

namespace krel::plat {
namespace {

// Key states by virtual-key code; written by the pump, read from any thread.
std::array<std::atomic<uint8_t>, 256> g_keys{};
// Set to 1 by a new press and cleared by GetAsyncKeyState when it reports it, so a key tapped and
// released between two calls is still noticed. There is one flag per key for the whole process:
// whichever caller asks first uses it up.
std::array<std::atomic<uint8_t>, 256> g_pressedSince{};

// SDL scancode -> DirectInput key code (set-1 scan code; extended keys have bit 7 set).
constexpr std::pair<SDL_Scancode, uint8_t> kScanCodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_F16, 0x67},
    {SDL_SCANCODE_F17, 0x68},
    {SDL_SCANCODE_F18, 0x69},
    {SDL_SCANCODE_F19, 0x6A},
    {SDL_SCANCODE_F20, 0x6B},
    {SDL_SCANCODE_F21, 0x6C},
    {SDL_SCANCODE_F22, 0x6D},
    {SDL_SCANCODE_F23, 0x6E},
    {SDL_SCANCODE_F24, 0x76},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70}, // kana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73}, // ro / ABNT C1
    {SDL_SCANCODE_INTERNATIONAL4, 0x79}, // convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, // no convert
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_MUTE, 0xA0},
    {SDL_SCANCODE_AUDIOMUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_SYSREQ, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, 0xE5},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7},
    {SDL_SCANCODE_AC_STOP, 0xE8},
    {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_COMPUTER, 0xEB},
    {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

} // namespace

// Gives the key code that KeyLParam packs into key messages. The lookup array is filled from
// kScanCodes on the first call, and C++ makes that initialisation safe when threads race for it. A
// scancode without an entry yields 0, the same as one out of range.
uint8_t KeyCodeOf(SDL_Scancode sc) {
    static const std::array<uint8_t, SDL_NUM_SCANCODES> table = [] {
        std::array<uint8_t, SDL_NUM_SCANCODES> t{};
        // Two scancodes may share a code, as BACKSLASH and NONUSHASH share 0x2B, because the
        // lookup only runs from SDL to the code. If one scancode were listed twice, the later
        // entry would win.
        for (const auto& [from, to] : kScanCodes)
            t[size_t(from)] = to;
        return t;
    }();
    return (sc >= 0 && sc < SDL_NUM_SCANCODES) ? table[size_t(sc)] : 0;
}

// Tries three sources in order: the keypad with NumLock off, the character the layout puts on the
// key, then the key's position. Shift, Ctrl and Alt come back as their left or right code;
// GenericKeyOf supplies the common one. A result of 0 means the key has no virtual code, and
// TranslateKey then drops the event.
int VirtualKeyOf(const SDL_Keysym& k) {
    // With NumLock off the keypad's digits and point are the navigation keys.
    if (!(g_keys[VK_NUMLOCK].load() & 0x01)) {
        switch (k.scancode) {
        case SDL_SCANCODE_KP_0:
            return VK_INSERT;
        case SDL_SCANCODE_KP_1:
            return VK_END;
        case SDL_SCANCODE_KP_2:
            return VK_DOWN;
        case SDL_SCANCODE_KP_3:
            return VK_NEXT;
        case SDL_SCANCODE_KP_4:
            return VK_LEFT;
        case SDL_SCANCODE_KP_5:
            return VK_CLEAR;
        case SDL_SCANCODE_KP_6:
            return VK_RIGHT;
        case SDL_SCANCODE_KP_7:
            return VK_HOME;
        case SDL_SCANCODE_KP_8:
            return VK_UP;
        case SDL_SCANCODE_KP_9:
            return VK_PRIOR;
        case SDL_SCANCODE_KP_PERIOD:
            return VK_DELETE;
        // The keypad's operators and Enter do not depend on NumLock, so they go on to the common
        // mapping below.
        default:
            break;
        }
    }
    // Letters and digits follow the active layout, so this has to come before the switch on
    // position. On a French AZERTY layout the key at SDL_SCANCODE_Q carries SDLK_a and gives 'A',
    // not 'Q'.
    SDL_Keycode c = k.sym;
    if (c >= SDLK_a && c <= SDLK_z) return 'A' + (c - SDLK_a);
    if (c >= SDLK_0 && c <= SDLK_9) return '0' + (c - SDLK_0);
    // Reached when the layout gives no Latin letter or digit, as with a Cyrillic layout, or the
    // AZERTY top row, where the key at SDL_SCANCODE_1 carries '&' and still gives '1'.
    switch (k.scancode) {
    case SDL_SCANCODE_A ... SDL_SCANCODE_Z:
        return 'A' + (k.scancode - SDL_SCANCODE_A);
    case SDL_SCANCODE_1 ... SDL_SCANCODE_9:
        return '1' + (k.scancode - SDL_SCANCODE_1);
    // SDL numbers 0 after 9, in the top row and on the keypad alike, so zero cannot be part of the
    // ranges that start at 1.
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_BACKSPACE:
        return VK_BACK;
    case SDL_SCANCODE_TAB:
        return VK_TAB;
    case SDL_SCANCODE_RETURN:
        return VK_RETURN;
    // Both Enter keys share one virtual code. They can still be told apart by the extended-key bit
    // of lparam, since the keypad's code 0x9C has bit 7 set and Return's 0x1C has not.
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
    // Only reached with NumLock on, because the first switch has already returned for these keys
    // otherwise. KP_7 gives VK_NUMPAD1 + 6, which is VK_NUMPAD7.
    case SDL_SCANCODE_KP_1 ... SDL_SCANCODE_KP_9:
        return VK_NUMPAD1 + (k.scancode - SDL_SCANCODE_KP_1);
    case SDL_SCANCODE_KP_0:
        return VK_NUMPAD0;
    case SDL_SCANCODE_KP_COMMA:
        return VK_SEPARATOR;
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
    // SDL's scancodes for F13 to F24 do not follow on from F12, so one range over all the function
    // keys would give wrong offsets.
    case SDL_SCANCODE_F13 ... SDL_SCANCODE_F24:
        return VK_F13 + (k.scancode - SDL_SCANCODE_F13);
    case SDL_SCANCODE_NONUSBACKSLASH:
        return VK_OEM_102;
    case SDL_SCANCODE_CLEAR:
        return VK_CLEAR;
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

// Returns 0 for a key that has no left and right form, and also for the generic codes themselves.
// TranslateKey relies on that 0 to decide whether a second state must be kept and which code the
// message carries.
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

// Bit 7 of a state means down and bit 0 is the toggle. Starting from 0x00, a press gives 0x81, the
// release 0x01, the next press 0x80 and its release 0x00. The load and the store are separate
// steps, so two threads changing the same key could lose an update; changes belong on the pump's
// thread.
void SetKey(int vk, bool down, bool repeat) {
    if (vk <= 0 || vk > 255) return;
    uint8_t old = g_keys[vk].load();
    uint8_t now = down ? uint8_t(old | 0x80) : uint8_t(old & 0x7F);
    // A press of a key already down does not count, even without the repeat flag. So holding left
    // Shift and adding right Shift flips the toggle of VK_SHIFT once, not twice.
    const bool pressed = down && !repeat && !(old & 0x80);
    if (pressed) {
        now ^= 0x01; // toggle state flips on each press
        g_pressedSince[vk] = 1;
    }
    g_keys[vk] = now;
    // Only real changes are recorded: auto-repeat and the release of a key that is already up
    // leave the byte as it was.
    if (now != old || pressed) session::RecordKeyState(vk, now, pressed);
}

// Stores a finished state byte for session::ReplayDue, toggle bit included. Unlike SetKey it works
// nothing out from the old state and records nothing.
void SetKeyState(int vk, uint8_t state, bool pressed) {
    if (vk <= 0 || vk > 255) return;
    g_keys[vk] = state;
    if (pressed) g_pressedSince[vk] = 1;
}

// Takes the toggle bits from the X server's keyboard indicators, since presses made while another
// window had the focus never reached SetKey. Without a display the states stay as they are.
void SyncLockKeys() {
    Display* dpy = XDisplayOf(EngineWindow(), nullptr);
    if (!dpy) return;
    const std::pair<int, const char*> locks[] = {
        {VK_CAPITAL, "Caps Lock"}, {VK_NUMLOCK, "Num Lock"}, {VK_SCROLL, "Scroll Lock"}};
    for (const auto& [vk, name] : locks) {
        Bool on = False;
        // True asks only for an atom that already exists. If there is none, or the keyboard has no
        // such indicator, that lock keeps its old state and the loop moves on.
        const Atom atom = XInternAtom(dpy, name, True);
        if (atom == 0 || !XkbGetNamedIndicator(dpy, atom, nullptr, &on, nullptr, nullptr)) continue;
        const uint8_t old = g_keys[vk].load();
        // Only bit 0 is replaced, so a lock key held at this moment stays down: 0x80 becomes 0x81
        // when its indicator is lit.
        const uint8_t now = on ? uint8_t(old | 0x01) : uint8_t(old & ~0x01);
        g_keys[vk] = now;
        // An indicator is not a key press, so pressed is false and g_pressedSince is left alone.
        if (now != old) session::RecordKeyState(vk, now, false);
    }
}

// Packs a key message's lparam: repeat count, always 1, in the low word, the code's low seven bits
// from bit 16, and flags above. Right Ctrl has code 0x9D, so its first press gives 0x011D0001 and
// its release 0xC11D0001. The Alt flag is added by TranslateKey.
int32_t KeyLParam(SDL_Scancode scancode, bool down, bool wasDown) {
    const uint8_t code = KeyCodeOf(scancode);
    uint32_t lparam = 1u | (uint32_t(code & 0x7F) << 16);
    if (code & 0x80) lparam |= 1u << 24; // extended key
    // Bit 30 says the key was down before the message, which holds for each release and for a
    // repeated press.
    if (!down || wasDown) lparam |= 1u << 30;
    if (!down) lparam |= 1u << 31;
    return int32_t(lparam);
}

// Maps a character to its Windows-1252 byte if it has one in 0x80..0x9F: 0x20AC is entry 0 and
// gives 0x80, 0x2019 is entry 18 and gives 0x92. Other values, such as Cyrillic letters, come back
// unchanged.
uint32_t CharacterCode(uint32_t unit) {
    // The characters that Windows-1252 places at 0x80..0x9F.
    static constexpr uint16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Values below 0x100 skip the search, which also keeps a unit of 0 from matching the table's
    // empty slots.
    if (unit >= 0x100)
        for (uint32_t i = 0; i < 32; ++i)
            if (kHigh[i] == unit) return 0x80 + i;
    return unit;
}

bool KeyIsDown(int vk) {
    return vk > 0 && vk <= 255 && (g_keys[vk].load() & 0x80) != 0;
}

// Each byte is read on its own, so a key changing during the loop may show up beside older states
// of other keys. Pending presses in g_pressedSince are not consumed.
void GetKeyboardState(uint8_t keys[256]) {
    for (int i = 0; i < 256; ++i)
        keys[i] = g_keys[i].load(std::memory_order_relaxed);
}

// Bit 15 means down now, bit 0 means pressed since the last call. A key tapped between two calls
// returns 1, then 0. It does not pump, so the answer is only as fresh as the last pump.
int16_t GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    uint16_t r = (g_keys[vk].load() & 0x80) ? 0x8000 : 0;
    // Reading and clearing in one atomic step keeps a press that arrives in between from being
    // lost, and keeps two callers from both reporting the same one.
    if (g_pressedSince[vk].exchange(0)) r |= 1;
    return int16_t(r);
}

} // namespace krel::plat

// Shares the pressed-since flags with callers inside the engine, so a call from either side clears
// bit 0 for the other.
extern "C" KREL_API int16_t krelGetAsyncKeyState(int32_t VirtualKey) {
    return krel::plat::GetAsyncKeyState(VirtualKey);
}
