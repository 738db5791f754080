// How the input devices hang on the window system: started with it, fed by its event pump.
// Internal to the platform layer.
#pragma once

#include <SDL2/SDL.h>

namespace krel::plat {

// Starts the joystick service (on the thread that starts the window system). Without it there
// is no joystick; keyboard and mouse still work.
void StartInputDevices();
// Takes the keyboard, mouse and wheel state of one event as the pump sees it.
void FeedInputDevices(const SDL_Event& e);

} // namespace krel::plat
