/**
 * @file
 * KestrelLib - platform constants and services for applications.
 *
 * The engine's window callback (TClient_wnd_proc) receives window messages with these
 * numbers and encodings; key states (TInputs.Keys, krelGetAsyncKeyState) are indexed by
 * these virtual-key codes.  Usable from C99 and C++.
 */
#ifndef KESTREL_PLATFORM_H
#define KESTREL_PLATFORM_H

#include <stdint.h>
#include "kestrel_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Window messages (TClient_wnd_proc: Msg, WParam, LParam). */
enum {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,  /**< WParam SIZE_*, LParam width | height << 16 (client pixels) */
    WM_CLOSE = 0x0010, /**< default handling destroys the window (WM_DESTROY follows) */
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C, /**< WParam 1 activated, 0 deactivated */
    WM_KEYDOWN = 0x0100,     /**< WParam virtual-key code, LParam KF_* bits | scan code << 16 | 1 */
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102, /**< after the key's WM_KEYDOWN; WParam Windows-1252 byte, else UTF-16 unit */
    WM_SYSKEYDOWN = 0x0104, /**< keys pressed while Alt is held (without Ctrl), and F10 */
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,   /**< a character typed while Alt is held */
    WM_MOUSEMOVE = 0x0200, /**< WParam MK_* flags, LParam x | y << 16 */
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSEWHEEL = 0x020A /**< WParam high word: signed wheel delta (120 per notch) */
};

/** Button and modifier flags of mouse messages. */
enum {
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010
};

/** Flags in the high word of a key message's LParam (bits 24, 29, 30 and 31 of LParam). */
enum {
    KF_EXTENDED = 0x0100, /**< a key of the extended set (arrows, right Ctrl, keypad Enter...) */
    KF_ALTDOWN = 0x2000,  /**< Alt is held (WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR) */
    KF_REPEAT = 0x4000,   /**< the key was already down: auto-repeat, or any key-up */
    KF_UP = 0x8000        /**< the key goes up */
};

/** WParam of WM_SIZE. */
enum { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

/** Virtual-key codes. Letters and digits are their upper-case ASCII codes ('A', '0'). */
enum {
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_CLEAR = 0x0C, /**< keypad 5 with NumLock off */
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60,
    VK_NUMPAD1,
    VK_NUMPAD2,
    VK_NUMPAD3,
    VK_NUMPAD4,
    VK_NUMPAD5,
    VK_NUMPAD6,
    VK_NUMPAD7,
    VK_NUMPAD8,
    VK_NUMPAD9,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SEPARATOR = 0x6C,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F2,
    VK_F3,
    VK_F4,
    VK_F5,
    VK_F6,
    VK_F7,
    VK_F8,
    VK_F9,
    VK_F10,
    VK_F11,
    VK_F12,
    VK_F13,
    VK_F14,
    VK_F15,
    VK_F16,
    VK_F17,
    VK_F18,
    VK_F19,
    VK_F20,
    VK_F21,
    VK_F22,
    VK_F23,
    VK_F24,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0,
    VK_RSHIFT = 0xA1,
    VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
    VK_OEM_1 = 0xBA,
    VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF,
    VK_OEM_3 = 0xC0,
    VK_OEM_4 = 0xDB,
    VK_OEM_5 = 0xDC,
    VK_OEM_6 = 0xDD,
    VK_OEM_7 = 0xDE,
    VK_OEM_102 = 0xE2 /**< the key between left Shift and Z on 102-key keyboards */
};

/** Asynchronous key state by virtual-key code: bit 15 (the sign) set while the key is down,
   bit 0 set when it was pressed since the previous query of that key. 0 for codes outside
   0..255. The current build's only: the legacy build (kestrel_legacy.h) does not offer it. */
#ifndef KESTREL_LEGACY_H
KREL_API int16_t krelGetAsyncKeyState(int32_t VirtualKey);
#endif

#ifdef __cplusplus
}
#endif

#endif /* KESTREL_PLATFORM_H */
