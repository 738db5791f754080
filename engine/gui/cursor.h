// The engine cursor and the GUI's mouse handling: the window procedure calls the four handlers
// after storing a mouse message's position and button flags; the frame draws the cursor after
// the layers.
#pragma once

namespace krel::gui {

// Draws the cursor (its effects behind and in front) and steps its animation on the out port's
// frame time; nothing unless it is enabled and visible.
void DrawCursor();

// Mouse-move, left-button-down, left-button-up and left-button-double-click handling: each moves
// the cursor to the pointer's world position of the current out port and reports the event,
// then updates the buttons and sliders under it. Callbacks may add and delete widgets.
void GuiMouseMove();
void GuiMouseDown();
void GuiMouseUp();
void GuiDoubleClick();

} // namespace krel::gui
