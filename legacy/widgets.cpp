// Legacy buttons (an image strip, one image per state) and sliders (background, knob or bar),
// drawn by z level and driven by the mouse. Walks over the lists re-read their length at every
// step, and widgets deleted by a callback stay alive until the walk ends.
#include "legacy/widgets.h"

#include "engine/frame/glstate.h"
#include "legacy/lists.h"
#include "legacy/outports.h"
#include "legacy/sprites.h"
#include "legacy/textures.h"
#include "kestrel_legacy.h"

#include <GL/gl.h>

#include <cmath>

namespace krel::legacy::widgets {
namespace {

RecordList<TButtonSprite> g_buttons;
RecordList<TSliderSprite> g_sliders;

// The pointer's world point, and whether a widget on `zLevel` takes part.
struct Pointer {
    float x = 0, y = 0;
    bool left = false;
};

Pointer ReadPointer() {
    const TInputs& in = *krelGetInputs();
    Pointer p;
    outports::WorldPoint(in.MouseX, in.MouseY, p.x, p.y);
    p.left = in.MouseLeft != 0;
    return p;
}

bool TakesPart(uint8_t zLevel) {
    return zLevel < sprites::ZLevelsCount();
}

template <class Widget>
bool Inside(const Widget& w, const Pointer& p) {
    return w.X < p.x && p.x < w.X + w.Width && w.Y < p.y && p.y < w.Y + w.Height;
}

void Notify(const TButtonSprite& b, TButtonChanges change) {
    if (b.OnChange) b.OnChange(change);
}

bool Draggable(const TSliderSprite& s) {
    return s.SliderType == stSlider || s.SliderType == stSliderProgress;
}

// The slider's value at world x: the share of its track (TrackPercent of its width, centred)
// left of x, in percent, rounded to nearest (ties to even) and kept within 0..100. A slider
// without a track keeps its value.
void SetValueAt(TSliderSprite& s, float x) {
    const double start = s.X + (100.0 - s.TrackPercent) * s.Width / 200.0;
    const double length = s.TrackPercent * double(s.Width) / 100.0;
    if (!(length > 0)) return;
    const double v = std::nearbyint((x - start) / length * 100.0);
    s.Value = uint8_t(v < 0 ? 0 : (v > 100 ? 100 : v));
    if (s.OnChange) s.OnChange(s.Value);
}

// Calls `visit` for every widget of the list that takes part, in list order, inside a pass. A
// widget that its callback deletes leaves its place to the list's last widget, which is
// visited next.
template <class Widget, class Visit>
void Walk(RecordList<Widget>& list, Visit visit) {
    BeginPass();
    for (size_t i = 0; i < list.Size();) {
        Widget* w = list[i];
        if (TakesPart(w->ZLevel)) visit(*w);
        if (i < list.Size() && list[i] == w) ++i;
    }
    EndPass();
}

// A new widget of 1 x 0.25 units at (x, y); nil when memory runs out.
template <class Widget>
Widget* AddWidget(RecordList<Widget>& list, float x, float y) {
    Widget* w = list.Add();
    if (!w) return nullptr;
    w->X = x;
    w->Y = y;
    w->Width = 1.0f;
    w->Height = 0.25f;
    return w;
}

void Quad(float s0, float s1, float x0, float x1, float y0, float y1) {
    glTexCoord2f(s0, 1);
    glVertex2f(x0, y0);
    glTexCoord2f(s0, 0);
    glVertex2f(x0, y1);
    glTexCoord2f(s1, 0);
    glVertex2f(x1, y1);
    glTexCoord2f(s1, 1);
    glVertex2f(x1, y0);
}

void DrawSlider(const TSliderSprite& s) {
    const float hw = s.Width / 2, hh = s.Height / 2;
    glPushMatrix();
    glTranslatef(s.X + hw, s.Y + hh, 0);
    glRotatef(s.Angle, 0, 0, 1);
    textures::Apply(s.Texture);
    gl::Color(1, 1, 1, 1);
    glBegin(GL_QUADS);
    if (!s.BackgroundOnTop) Quad(0, 0.5f, -hw, hw, -hh, hh);
    const float tw = s.TrackPercent * hw / 100;
    if (s.SliderType == stProgress || s.SliderType == stSliderProgress) {
        const float len = 2 * tw * s.Value / 100;
        Quad(0.5f, 0.5f + s.Value * 0.5f / 100, -tw, -tw + len, -hh, hh);
    }
    if (s.SliderType == stSlider) {
        const float c = 2 * tw * s.Value / 100 - tw;
        Quad(0.5f, 1, c - tw, c + tw, -hh, hh);
    }
    if (s.BackgroundOnTop) Quad(0, 0.5f, -hw, hw, -hh, hh);
    glEnd();
    textures::UnApply();
    glPopMatrix();
}

} // namespace

void DrawButtons(uint8_t z) {
    for (size_t i = 0; i < g_buttons.Size(); ++i) {
        const TButtonSprite& b = *g_buttons[i];
        if (b.ZLevel != z) continue;
        glPushMatrix();
        glTranslatef(b.X, b.Y, 0);
        textures::Apply(b.Texture);
        gl::Color(1, 1, 1, 1);
        const float fw = 1.0f / float(b.StateFrames), s0 = float(b.State) * fw;
        glBegin(GL_QUADS);
        Quad(s0, s0 + fw, 0, b.Width, 0, b.Height);
        glEnd();
        textures::UnApply();
        glPopMatrix();
    }
}

void DrawSliders(uint8_t z) {
    for (size_t i = 0; i < g_sliders.Size(); ++i)
        if (g_sliders[i]->ZLevel == z) DrawSlider(*g_sliders[i]);
}

void GuiMouseMove() {
    const Pointer p = ReadPointer();
    Walk(g_buttons, [&p](TButtonSprite& b) {
        const bool inside = Inside(b, p);
        const bool checkBox = b.ButtonType == btCheckBox;
        if (inside && b.State == bsNormal) {
            b.State = bsEnabled;
            Notify(b, bchEnable);
        } else if (!inside && (b.State == bsEnabled || (!checkBox && b.State == bsDown))) {
            b.State = bsNormal;
            Notify(b, bchDisable);
        }
    });
    if (!p.left) return;
    Walk(g_sliders, [&p](TSliderSprite& s) {
        if (Draggable(s) && Inside(s, p)) SetValueAt(s, p.x);
    });
}

void GuiMouseDown() {
    const Pointer p = ReadPointer();
    Walk(g_buttons, [&p](TButtonSprite& b) {
        if (!Inside(b, p)) return;
        if (b.ButtonType == btCheckBox && b.State == bsDown) {
            b.State = bsEnabled; // unchecked
            Notify(b, bchMouseDown);
        } else if (b.State == bsEnabled || b.State == bsNormal) {
            b.State = bsDown;
            Notify(b, bchMouseDown);
        }
    });
    Walk(g_sliders, [&p](TSliderSprite& s) {
        if (Draggable(s) && Inside(s, p)) SetValueAt(s, p.x);
    });
}

void GuiMouseUp() {
    const Pointer p = ReadPointer();
    Walk(g_buttons, [&p](TButtonSprite& b) {
        if (b.ButtonType == btStandart && b.State == bsDown && Inside(b, p)) {
            b.State = bsEnabled;
            Notify(b, bchMouseUp);
        }
    });
}

bool IsListedSlider(const void* record) {
    return g_sliders.Contains(static_cast<const TSliderSprite*>(record));
}

} // namespace krel::legacy::widgets

using namespace krel::legacy;
using namespace krel::legacy::widgets;

extern "C" {

KREL_API PButtonSprite krelAddButtonSprite(float X, float Y) {
    PButtonSprite b = AddWidget(g_buttons, X, Y);
    if (b) b->StateFrames = 2;
    return b;
}

KREL_API void krelDeleteButtonSprite(PButtonSprite Button) {
    g_buttons.Delete(Button, FreeBlock);
}

KREL_API void krelClearButtonSprites(void) {
    g_buttons.Clear(FreeBlock);
}

KREL_API PSliderSprite krelAddSliderSprite(float X, float Y) {
    PSliderSprite s = AddWidget(g_sliders, X, Y);
    if (s) s->TrackPercent = 90;
    return s;
}

KREL_API void krelDeleteSliderSprite(PSliderSprite Slider) {
    g_sliders.Delete(Slider, FreeBlock);
}

KREL_API void krelClearSliderSprites(void) {
    g_sliders.Clear(FreeBlock);
}

} // extern "C"
