// Buttons and sliders: creation and deletion with their lists, drawing, the value mapping.
#include "engine/gui/widgets.h"

#include "engine/frame/glstate.h"
#include "engine/frame/lifetime.h"
#include "engine/frame/live_list.h"
#include "engine/gui/text.h"
#include "engine/gui/widget_rules.h"
#include "engine/resources/textures.h"
#include "engine/sprites/layers.h"

#include <GL/gl.h>

#include <cmath>
#include <new>

namespace krel::gui {
namespace {

LiveList<TButtonSprite> g_buttons;
LiveList<TSliderSprite> g_sliders;

// What a layer clear does besides retiring the block: the widget leaves its list at once.
void ReleaseButton(void* record) {
    g_buttons.Remove(record);
}

void ReleaseSlider(void* record) {
    g_sliders.Remove(record);
}

// The caption copy goes with the block.
void DisposeButton(void* record) {
    FreeTextCopy(TextFieldsOf(static_cast<PButtonSprite>(record)));
}

void InstallHooks() {
    static const bool installed = [] {
        sprites::SetKindHooks(
            stButtonSprite,
            sprites::KindHooks{[](void* r) { DrawButton(static_cast<PButtonSprite>(r)); },
                               ReleaseButton, DisposeButton});
        sprites::SetKindHooks(
            sprites::kSliderSprite,
            sprites::KindHooks{[](void* r) { DrawSlider(static_cast<PSliderSprite>(r)); },
                               ReleaseSlider});
        return true;
    }();
    (void)installed;
}

// Registers a new record of the list's kind on `layer` (a block of `size` bytes, the record
// first), with room made first for its list entry (the caller appends it once the record is set
// up). Nil when memory runs out or the layer does not exist.
template <typename Record>
Record* RegisterListed(LiveList<Record>& list, size_t size, uint8_t kind, uint8_t layer) {
    InstallHooks();
    try {
        list.Reserve();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return static_cast<Record*>(sprites::RegisterRecord(size, kind, layer));
}

} // namespace

const std::vector<PButtonSprite>& ButtonList() {
    return g_buttons.Items();
}

const std::vector<PSliderSprite>& SliderList() {
    return g_sliders.Items();
}

void DrawButton(PButtonSprite b) {
    glPushMatrix();
    glTranslatef(b->X, b->Y, 0);
    // A strip without images has nothing to show; a deleted texture is none.
    if (textures::Live(b->Texture) && b->StateFrames != 0) {
        textures::Apply(b->Texture);
        gl::Color(1, 1, 1, 1);
        const float fw = 1.0f / float(b->StateFrames), s0 = float(b->State) * fw;
        const float w = b->ButtonWidth, h = b->ButtonHeight;
        glBegin(GL_QUADS);
        Quad({{s0, 1}, {s0, 0}, {s0 + fw, 0}, {s0 + fw, 1}}, {{0, 0}, {0, h}, {w, h}, {w, 0}});
        glEnd();
    }
    const TFont* font = LiveFontOf(TextFieldsOf(b));
    if (b->Text && font && textures::Live(font->Texture)) {
        const float dy = b->ButtonHeight / 2 - b->CharHeight / 2;
        if (b->ButtonType == btCheckBox)
            glTranslatef(b->ButtonWidth, dy, 0);
        else
            glTranslatef(b->ButtonWidth / 2 - krelGetTextSpriteWidth(&TextFieldsOf(b), nullptr) / 2,
                         dy, 0);
        textures::Apply(font->Texture);
        if (b->State == bsDown || b->State == bsEnabled)
            gl::Color(b->HotR, b->HotG, b->HotB, b->HotA);
        else
            gl::Color(b->ColorR, b->ColorG, b->ColorB, b->ColorA);
        glBegin(GL_QUADS);
        EmitGlyphQuads(*font, b->Text, b->Length, b->CharWidth, b->CharHeight, 0, b->CharHeight);
        glEnd();
    }
    gl::Disable(gl::Cap::Blend);
    gl::Disable(gl::Cap::Texture2D);
    glPopMatrix();
}

void DrawSlider(PSliderSprite s) {
    DrawSliderRecord(*s, textures::Apply);
}

} // namespace krel::gui

using namespace krel;
using namespace krel::gui;

extern "C" {

KREL_API PButtonSprite krelAddButtonSprite(float X, float Y, const char* Text, PFont Font,
                                           float CharWidth, float CharHeight, uint8_t Layer) {
    auto* b = RegisterListed(g_buttons, sizeof(WithTextCopy<TButtonSprite>), stButtonSprite, Layer);
    if (!b) return nullptr;
    b->X = X;
    b->Y = Y;
    b->CharWidth = CharWidth;
    b->CharHeight = CharHeight;
    b->ButtonType = btStandart;
    b->ButtonWidth = 1;
    b->ButtonHeight = 0.25f;
    b->State = bsNormal;
    b->StateFrames = 2;
    b->ColorR = b->ColorG = b->ColorB = b->ColorA = 1;
    b->HotR = b->HotG = b->HotB = b->HotA = 1;
    b->Enabled = 1;
    if (Text) {
        if (!SetTextCopy(TextFieldsOf(b), Text)) {
            sprites::RemoveRecord(b);
            return nullptr;
        }
        b->Font = Font;
        if (Font) b->TextWidth = krelGetTextSpriteWidth(&TextFieldsOf(b), nullptr);
    }
    g_buttons.Append(b);
    return b;
}

KREL_API void krelDeleteButtonSprite(PButtonSprite Button) {
    if (!g_buttons.Remove(Button)) return;
    sprites::RemoveRecord(Button);
}

KREL_API PSliderSprite krelAddSliderSprite(float X, float Y, uint8_t Layer) {
    auto* s = RegisterListed(g_sliders, sizeof(TSliderSprite), sprites::kSliderSprite, Layer);
    if (!s) return nullptr;
    s->X = X;
    s->Y = Y;
    s->Width = 1;
    s->Height = 0.25f;
    s->TrackPercent = 90;
    s->SliderType = stSlider;
    s->Enabled = 1;
    g_sliders.Append(s);
    return s;
}

KREL_API void krelDeleteSliderSprite(PSliderSprite Slider) {
    if (!g_sliders.Remove(Slider)) return;
    sprites::RemoveRecord(Slider);
}

} // extern "C"
