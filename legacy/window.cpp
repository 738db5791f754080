// The legacy engine window and its rendering context: the window reports no double clicks, a
// size message is handled whatever its height, the context starts with the alpha test on and
// OpenGL's own alpha function (which passes every fragment) and without a hint, only swap
// control is detected, and the mouse messages go to the legacy buttons and sliders.
#include "legacy/window.h"

#include "legacy/widgets.h"

namespace krel::legacy::window {

WindowRules Rules() {
    return {.doubleClicks = false,
            .sizeWithoutHeightIgnored = false,
            .alphaFunction = false,
            .perspectiveHint = false,
            .compressionExtensions = false,
            .mouse = {widgets::GuiMouseMove, widgets::GuiMouseDown, widgets::GuiMouseUp, nullptr}};
}

} // namespace krel::legacy::window
