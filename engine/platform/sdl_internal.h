// What the platform layer's SDL files share: the engine window, the message pump's entry
// points and the keyboard tables. Internal to the platform layer.
#pragma once

#include "engine/platform/platform.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>

namespace krel::plat {

// ---- Window (window_sdl.cpp) -----------------------------------------------------------------

// The engine window; nullptr when there is none.
SDL_Window* EngineWindow();
// The X11 connection of an SDL window and, in `xid`, its X11 id; nullptr when it has none.
Display* XDisplayOf(SDL_Window* window, Window* xid);

// ---- GL context (glcontext_sdl.cpp) ----------------------------------------------------------

// Creates an SDL window with a visual fit for the engine's rendering context.
SDL_Window* CreateGLWindow(const char* title, int x, int y, int w, int h, Uint32 flags);

// ---- Messages (messages_sdl.cpp) -------------------------------------------------------------

// Prepares the message queue once the window system runs.
void StartMessages();
// Calls the window procedure at once, as the window system's sent messages do.
void SendMessage(uint32_t msg, int32_t wparam, int32_t lparam);
// LParam of a position: x in the low word, y in the high word.
int32_t PackXY(int x, int y);

// ---- Keyboard (keyboard_sdl.cpp) -------------------------------------------------------------

// Virtual-key code of an SDL key; 0 for keys without one.
int VirtualKeyOf(const SDL_Keysym& key);
// The generic code (VK_SHIFT, VK_CONTROL, VK_MENU) that also goes down with a left/right
// modifier key; 0 for other keys.
int GenericKeyOf(int vk);
// Records a key going down or up; a press that is not a repeat flips the toggle bit.
void SetKey(int vk, bool down, bool repeat);
bool KeyIsDown(int vk);

} // namespace krel::plat
