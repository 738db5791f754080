// Keyboard tables and the window system's key states: SDL keys to virtual-key codes, and the
// state of every virtual key as the message pump last saw it.
#include "engine/platform/sdl_internal.h"
#include "kestrel_platform.h"

#include <array>
#include <atomic>

namespace krel::plat {
namespace {

// Key states by virtual-key code; written by the pump, read from any thread.
std::array<std::atomic<uint8_t>, 256> g_keys{};
std::array<std::atomic<uint8_t>, 256> g_pressedSince{};

} // namespace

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

bool KeyIsDown(int vk) {
    return vk > 0 && vk <= 255 && (g_keys[vk].load() & 0x80) != 0;
}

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

} // namespace krel::plat

extern "C" KREL_API int16_t krelGetAsyncKeyState(int32_t VirtualKey) {
    return krel::plat::GetAsyncKeyState(VirtualKey);
}
