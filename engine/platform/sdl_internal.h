// What the platform layer's SDL files share: the engine window, the message pump's entry
// points and the keyboard tables. Internal to the platform layer.
#pragma once

#include "engine/platform/platform.h"

#include <SDL2/SDL.h>

// Xlib's display connection, declared without Xlib's macros.
struct _XDisplay;

namespace krel::plat {

// ---- Window (window_sdl.cpp) -----------------------------------------------------------------

// The engine window; nullptr when there is none.
SDL_Window* EngineWindow();
// The X11 connection of an SDL window and, in `xid`, its X11 id; nullptr when it has none.
_XDisplay* XDisplayOf(SDL_Window* window, unsigned long* xid);
// A click gives an embedded window the keyboard focus (a shown one does not take it).
void TakeFocusOnClick();
// The X server destroyed the engine window (with its parent); it is not drawn into any more.
void MarkWindowDestroyed();
// A window exists and the X server has not destroyed it.
bool WindowUsable();

// ---- GL context (glcontext_sdl.cpp) ----------------------------------------------------------

// Creates an SDL window with a visual fit for the engine's rendering context.
SDL_Window* CreateGLWindow(const char* title, int x, int y, int w, int h, Uint32 flags);

// ---- Messages (messages_sdl.cpp) -------------------------------------------------------------

// Prepares the message queue once the window system runs.
void StartMessages();
// Closes what StartMessages opened, when the library is unloaded.
void StopMessages();
// With sharing on, the pump leaves the events of other windows in SDL's queue for a host that
// reads it itself; otherwise it drops them.
void SetEventSharing(bool share);
// Calls the window procedure at once, as the window system's sent messages do.
void SendMessage(uint32_t msg, int32_t wparam, int32_t lparam);
// LParam of a position: x in the low word, y in the high word.
int32_t PackXY(int x, int y);

// ---- Input devices (input_devices.cpp) -------------------------------------------------------

// A joystick is attached (SDL reads joysticks only while its events are pumped).
bool JoysticksOpen();

// ---- Keyboard (keyboard_sdl.cpp) -------------------------------------------------------------

// Virtual-key code of an SDL key; 0 for keys without one.
int VirtualKeyOf(const SDL_Keysym& key);
// The generic code (VK_SHIFT, VK_CONTROL, VK_MENU) that also goes down with a left/right
// modifier key; 0 for other keys.
int GenericKeyOf(int vk);
// Records a key going down or up; a press that is not a repeat flips the toggle bit.
void SetKey(int vk, bool down, bool repeat);
// Sets a key's state byte as a replayed session gives it; `pressed` sets its pressed-since bit.
void SetKeyState(int vk, uint8_t state, bool pressed);
bool KeyIsDown(int vk);
// DirectInput key code of an SDL key: its PC set-1 scan code, | 0x80 for extended keys; 0 for
// keys without one.
uint8_t KeyCodeOf(SDL_Scancode scancode);
// LParam of a key message as Windows fills it: repeat count 1, scan code in bits 16-23, the
// extended-key bit 24, the previous state in bit 30 and the transition in bit 31.
int32_t KeyLParam(SDL_Scancode scancode, bool down, bool wasDown);
// WParam of a character message: the Windows-1252 byte of a UTF-16 code unit where the code
// page has one, else the unit itself.
uint32_t CharacterCode(uint32_t unit);
// Sets the toggle bits of CapsLock, NumLock and ScrollLock from the display's lock state.
void SyncLockKeys();

} // namespace krel::plat
