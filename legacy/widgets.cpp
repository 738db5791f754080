// Legacy buttons (an image strip, one image per state) and sliders (background, knob or bar),
// drawn by z level and driven by the mouse, whose walks follow the one rule of both builds
// (WalkWidgets).
#include "legacy/widgets.h"

#include "engine/frame/glstate.h"
#include "engine/frame/lifetime.h"
#include "engine/gui/widget_rules.h"
#include "legacy/lists.h"
#include "legacy/outports.h"
#include "legacy/sprites.h"
#include "legacy/textures.h"
#include "kestrel_legacy.h"

#include <GL/gl.h>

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

// The slider's value at world x, told to its callback.
void SetValueAt(TSliderSprite& s, float x) {
    s.Value = gui::SliderValueAt(s, x);
    if (s.OnChange) s.OnChange(s.Value);
}

// Calls `visit` for every widget of the list that takes part (WalkWidgets).
template <class Widget, class Visit>
void Walk(RecordList<Widget>& list, Visit visit) {
    gui::WalkWidgets<Widget>(list, [&](Widget& w) {
        if (TakesPart(w.ZLevel)) visit(w);
    });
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

} // namespace

void DrawButtons(uint8_t z) {
    for (size_t i = 0; i < g_buttons.Size(); ++i) {
        const TButtonSprite& b = *g_buttons[i];
        if (b.ZLevel != z) continue;
        // A strip without images has nothing to show; without a texture (or with a deleted one):
        // a white rectangle.
        const bool textured = textures::Live(b.Texture);
        if (textured && b.StateFrames == 0) continue;
        glPushMatrix();
        glTranslatef(b.X, b.Y, 0);
        textures::Apply(b.Texture);
        gl::Color(1, 1, 1, 1);
        const float fw = textured ? 1.0f / float(b.StateFrames) : 1, s0 = float(b.State) * fw;
        const float w = b.Width, h = b.Height;
        glBegin(GL_QUADS);
        gui::Quad({{s0, 1}, {s0, 0}, {s0 + fw, 0}, {s0 + fw, 1}}, {{0, 0}, {0, h}, {w, h}, {w, 0}});
        glEnd();
        textures::UnApply();
        glPopMatrix();
    }
}

void DrawSliders(uint8_t z) {
    for (size_t i = 0; i < g_sliders.Size(); ++i)
        if (g_sliders[i]->ZLevel == z) gui::DrawSliderRecord(*g_sliders[i], textures::Apply);
}

void GuiMouseMove() {
    // Widgets that callbacks delete stay readable until the handler ends.
    lifetime::WalkScope walk;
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
    if (!p.left || lifetime::Stopped()) return;
    Walk(g_sliders, [&p](TSliderSprite& s) {
        if (Draggable(s) && Inside(s, p)) SetValueAt(s, p.x);
    });
}

void GuiMouseDown() {
    lifetime::WalkScope walk;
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
    if (lifetime::Stopped()) return;
    Walk(g_sliders, [&p](TSliderSprite& s) {
        if (Draggable(s) && Inside(s, p)) SetValueAt(s, p.x);
    });
}

void GuiMouseUp() {
    lifetime::WalkScope walk;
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
    g_buttons.Delete(Button, nullptr);
}

KREL_API void krelClearButtonSprites(void) {
    g_buttons.Clear(nullptr);
}

KREL_API PSliderSprite krelAddSliderSprite(float X, float Y) {
    PSliderSprite s = AddWidget(g_sliders, X, Y);
    if (s) s->TrackPercent = 90;
    return s;
}

KREL_API void krelDeleteSliderSprite(PSliderSprite Slider) {
    g_sliders.Delete(Slider, nullptr);
}

KREL_API void krelClearSliderSprites(void) {
    g_sliders.Clear(nullptr);
}

} // extern "C"
