// The legacy build's image buttons and sliders, and their mouse handling.
#pragma once

#include <cstdint>

namespace krel::legacy::widgets {

// Draw every button / slider whose ZLevel is `z`, in list order.
void DrawButtons(uint8_t z);
void DrawSliders(uint8_t z);

// Mouse handling, called by the window procedure after it stored the mouse fields of the input
// record: buttons and sliders below the z-level count react to the pointer's world point.
void GuiMouseMove();
void GuiMouseDown();
void GuiMouseUp();

// True when `record` is a slider of the slider list.
bool IsListedSlider(const void* record);

} // namespace krel::legacy::widgets
