// Buttons (push buttons and check boxes) and sliders (knobs and progress bars): their records,
// the lists the mouse handling walks, their drawing and the slider's value mapping.
#pragma once

#include "kestrel.h"

#include <cstdint>
#include <vector>

namespace krel::gui {

// Every registered button and slider, in creation order until a removal moves the last entry
// into the freed place.
const std::vector<PButtonSprite>& ButtonList();
const std::vector<PSliderSprite>& SliderList();

void DrawButton(PButtonSprite button);
void DrawSlider(PSliderSprite slider);

} // namespace krel::gui
