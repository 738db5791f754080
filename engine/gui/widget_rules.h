// What both builds of the library do alike with their text sprites, buttons and sliders (whose
// fields carry the same names in either generation): the engine's copy of a text, the blink of a
// text, the slider's picture and its value under the pointer, and the walk of the mouse handling
// over the widget lists.
#pragma once

#include "engine/frame/glstate.h"
#include "engine/frame/lifetime.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace krel::gui {

// The engine's own copy of a record's text, kept right behind the record's public fields. The
// record's Text may point at it, or at a buffer of the application's, which the engine neither
// writes nor frees.
struct TextCopy {
    char* text = nullptr;
    size_t size = 0; // bytes, terminator included
};
template <typename Record>
struct WithTextCopy {
    Record record;
    TextCopy copy;
};

// Makes `copy` hold text[0..length] (the terminator at `length` included). The buffer is reused
// when `reuse` is set and it holds a text of the same length; the text may be the copy itself.
// False when memory runs out (the copy is unchanged).
inline bool ReplaceTextCopy(TextCopy& copy, const char* text, size_t length, bool reuse) {
    if (reuse && copy.text && copy.size == length + 1) {
        std::memmove(copy.text, text, length + 1);
        return true;
    }
    char* replacement = static_cast<char*>(std::malloc(length + 1));
    if (!replacement) return false;
    std::memcpy(replacement, text, length + 1);
    std::free(copy.text);
    copy = TextCopy{replacement, length + 1};
    return true;
}
inline void FreeTextCopy(TextCopy& copy) {
    std::free(copy.text);
    copy = TextCopy{};
}

// The mouse handling's walk over a widget list, one rule for both builds. Called inside a walk
// (lifetime.h) that the handler opens around its whole event: `visit` is called for every widget
// of `list` as it stood when this walk began, in list order, that no callback has deleted by the
// time its turn comes; widgets that callbacks add wait for the next event; a teardown ends the
// walk at once. The list is walked by membership, whatever the widgets' kind tags say.
template <typename Widget, typename List, typename Visit>
void WalkWidgets(const List& list, Visit visit) {
    std::vector<Widget*> snapshot;
    try {
        snapshot.assign(list.begin(), list.end());
    } catch (const std::bad_alloc&) {
        return;
    }
    for (Widget* w : snapshot) {
        if (lifetime::Stopped()) return;
        if (!lifetime::IsRetired(w)) visit(*w);
    }
}

// A quad of four texture coordinates and vertices, in this order (between glBegin and glEnd).
inline void Quad(const float (&st)[4][2], const float (&xy)[4][2]) {
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(st[i][0], st[i][1]);
        glVertex2f(xy[i][0], xy[i][1]);
    }
}

// This frame's colour of a text sprite, and its blink phase moved on by `step` milliseconds:
// about BlinkTime of the text colour, then about BlinkTime of the blink colour, in turn.
template <typename Text>
void BlinkColour(Text& s, uint32_t step) {
    if (s.BlinkTime == 0) {
        gl::Color(s.ColorR, s.ColorG, s.ColorB, s.ColorA);
        return;
    }
    if (s.BlinkCounter >= 0)
        gl::Color(s.ColorR, s.ColorG, s.ColorB, s.ColorA);
    else
        gl::Color(s.BlinkR, s.BlinkG, s.BlinkB, s.BlinkA);
    // A phase ends when the counter reaches zero: a step that divides BlinkTime evenly still
    // switches colours.
    int64_t counter = s.BlinkCounter;
    if (counter > 0) {
        counter -= step;
        if (counter <= 0) counter = -int64_t(s.BlinkTime);
    } else {
        counter += step;
        if (counter >= 0) counter = s.BlinkTime;
    }
    s.BlinkCounter = int32_t(std::clamp<int64_t>(counter, INT32_MIN, INT32_MAX));
}

// A slider about its centre, rotated by its Angle: the background (left half of its texture)
// under or over the bar or knob (right half), bound by `apply(texture)`; blending and texturing
// off afterwards.
template <typename Slider, typename Apply>
void DrawSliderRecord(const Slider& s, Apply apply) {
    const float hw = s.Width / 2, hh = s.Height / 2;
    glPushMatrix();
    glTranslatef(s.X + hw, s.Y + hh, 0);
    glRotatef(s.Angle, 0, 0, 1);
    if (s.Texture) apply(s.Texture);
    gl::Color(1, 1, 1, 1);
    const auto background = [hw, hh] {
        Quad({{0, 1}, {0, 0}, {0.5f, 0}, {0.5f, 1}}, {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}});
    };
    glBegin(GL_QUADS);
    if (!s.BackgroundOnTop) background();
    const float tw = float(s.TrackPercent) * hw / 100; // half the track
    const float value = float(s.Value);
    if (s.SliderType == 1 || s.SliderType == 2) { // stProgress, stSliderProgress
        // The bar grows from the track's left end and shows the same share of the right half.
        const float len = 2 * tw * value / 100, s1 = 0.5f + value * 0.5f / 100;
        Quad({{0.5f, 1}, {0.5f, 0}, {s1, 0}, {s1, 1}},
             {{-tw, -hh}, {-tw, hh}, {-tw + len, hh}, {-tw + len, -hh}});
    } else if (s.SliderType == 0) { // stSlider
        // The whole right half, as wide as the track, centred on the knob's position.
        const float c = 2 * tw * value / 100 - tw;
        Quad({{0.5f, 1}, {0.5f, 0}, {1, 0}, {1, 1}},
             {{c - tw, -hh}, {c - tw, hh}, {c + tw, hh}, {c + tw, -hh}});
    }
    if (s.BackgroundOnTop) background();
    glEnd();
    gl::Disable(gl::Cap::Blend);
    gl::Disable(gl::Cap::Texture2D);
    glPopMatrix();
}

// The slider's value at world x: the share of its track (TrackPercent of its width, centred)
// left of x, in percent, rounded to nearest (ties to even), within 0..100. A slider without a
// track gives 0 left of its start and 100 from there on.
template <typename Slider>
uint8_t SliderValueAt(const Slider& s, float x) {
    const double start = double(s.X) + (100.0 - s.TrackPercent) * double(s.Width) / 200.0;
    const double length = double(s.TrackPercent) * double(s.Width) / 100.0;
    const double v = length != 0 ? std::nearbyint((double(x) - start) / length * 100.0)
                                 : (double(x) < start ? 0.0 : 100.0);
    if (!(v >= 0)) return 0; // NaN too
    return v > 100 ? 100 : uint8_t(v);
}

} // namespace krel::gui
