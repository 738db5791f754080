// Legacy fonts and text sprites. A font's atlas is one row of cells read from an image, with a
// metrics file of advances; a text sprite keeps the engine's own copy of its text.
#include "legacy/text.h"

#include "engine/frame/glstate.h"
#include "engine/frame/lifetime.h"
#include "engine/frame/load_log.h"
#include "engine/gui/font_metrics.h"
#include "engine/gui/widget_rules.h"
#include "legacy/lists.h"
#include "legacy/outports.h"
#include "legacy/textures.h"
#include "kestrel_legacy.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace krel::legacy::text {
namespace {

// A text sprite and the engine's copy of its text, kept apart from the Text field, which the
// application may point at a buffer of its own.
using TextBlock = gui::WithTextCopy<TTextSprite>;
static_assert(offsetof(TextBlock, record) == 0);

RecordList<TextBlock> g_texts;
// Every font the engine loaded and has not freed.
RecordList<TFont> g_fonts;

TextBlock* BlockOf(PTextSprite s) {
    return reinterpret_cast<TextBlock*>(s);
}

// Gives a text sprite a copy of `text` (nil: no text), replacing the engine's old copy.
void SetText(TextBlock& b, const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    if (!text || !gui::ReplaceTextCopy(b.copy, text, length, false)) gui::FreeTextCopy(b.copy);
    b.record.Text = b.copy.text;
    b.record.Length = b.copy.text ? int32_t(length) : 0;
}

void DisposeTextSprite(void* record) {
    gui::FreeTextCopy(static_cast<TextBlock*>(record)->copy);
}

void DisposeFont(void* record) {
    std::free(static_cast<PFont>(record)->Widths);
}

// Advance of code c: its width entry in percent of CharWidth, or CharWidth without one.
float Advance(const TFont& font, const TTextSprite& s, uint8_t c) {
    const unsigned k = unsigned(c) - font.FirstChar;
    if (font.WidthCount != 0 && c >= font.FirstChar && c <= font.LastChar && k < font.WidthCount)
        return float(font.Widths[k]) * s.CharWidth / 100.0f;
    return s.CharWidth;
}

void DrawTextSprite(TTextSprite& s, uint32_t step) {
    const TFont& font = *s.Font;
    glPushMatrix();
    glTranslatef(s.X, s.Y, 0);
    textures::Apply(font.Texture);
    gui::BlinkColour(s, step);
    float px = 0, py = 0;
    glBegin(GL_QUADS);
    for (int32_t i = 0; i < s.Length; ++i) {
        const uint8_t c = uint8_t(s.Text[i]);
        if (c == 13) {
            px = 0;
        } else if (c == 10) {
            py += s.CharHeight + s.LineSpacing;
        } else if (c >= font.FirstChar && c <= font.LastChar) {
            const float a = Advance(font, s, c);
            const float s0 = float(c - font.FirstChar) * font.CellWidth;
            const float s1 = s0 + font.CellWidth;
            glTexCoord2f(s0, 1);
            glVertex2f(px, py);
            glTexCoord2f(s0, 0);
            glVertex2f(px, py + s.CharHeight);
            glTexCoord2f(s1, 0);
            glVertex2f(px + a, py + s.CharHeight);
            glTexCoord2f(s1, 1);
            glVertex2f(px + a, py);
            px += a + s.Spacing;
        }
    }
    glEnd();
    textures::UnApply();
    glPopMatrix();
}

} // namespace

void DrawTextSprites(uint8_t z) {
    const uint32_t step = outports::Current().FrameDelta;
    for (size_t i = 0; i < g_texts.Size(); ++i) {
        TTextSprite& s = g_texts[i]->record;
        // A freed font or a deleted atlas draws nothing, as none would.
        if (s.ZLevel != z || !g_fonts.Contains(s.Font) || !textures::Live(s.Font->Texture) ||
            s.Length <= 0 || !s.Text)
            continue;
        DrawTextSprite(s, step);
    }
}

} // namespace krel::legacy::text

using namespace krel;
using namespace krel::legacy;
using namespace krel::legacy::text;

extern "C" {

KREL_API PFont krelLoadFont(const char* FontFile, const char* TextureFile) {
    auto fail = [FontFile, TextureFile](const std::string& why) {
        log::LoadFailed("krelLoadFont", {FontFile, TextureFile}, why);
        return nullptr;
    };
    // The metrics first: a file that cannot be read whole gives no font (and loads no atlas),
    // and a font of no cells (no cell width, nothing to draw) is refused.
    gui::FontMetrics metrics;
    std::string why;
    if (!gui::ReadFontMetricsFile(FontFile, gui::MetricsLayout::Row, metrics, &why))
        return fail(why);
    const uint16_t count = metrics.columns;

    auto* widths = static_cast<uint8_t*>(std::malloc(count));
    PFont font = widths ? g_fonts.Add() : nullptr;
    if (!font) {
        std::free(widths);
        return fail(log::kOutOfMemory);
    }
    std::memcpy(widths, metrics.widths.data(), count);
    font->WidthCount = count;
    font->FirstChar = metrics.firstChar;
    font->LastChar = metrics.lastChar;
    font->Widths = widths;
    font->CellWidth = 1.0f / float(count);
    font->Texture = krelAddTexture(TextureFile, 1, 1, tmModulate);
    return font;
}

KREL_API void krelFreeFont(PFont Font) {
    // The atlas stays in the texture table. A pointer that is no font of the engine (nil, or
    // one freed already) is ignored.
    g_fonts.Delete(Font, DisposeFont);
}

KREL_API PTextSprite krelAddTextSprite(const char* Text) {
    TextBlock* b = g_texts.Add();
    if (!b) return nullptr;
    TTextSprite& s = b->record;
    s.CharWidth = 0.1f;
    s.CharHeight = 1.0f;
    s.ColorR = s.ColorG = s.ColorB = s.ColorA = 1.0f;
    SetText(*b, Text);
    return &s;
}

KREL_API void krelSetTextToSprite(const char* Text, PTextSprite Sprite) {
    // The copy is replaced even when the length stays.
    if (g_texts.Contains(BlockOf(Sprite))) SetText(*BlockOf(Sprite), Text);
}

KREL_API void krelDeleteTextSprite(PTextSprite Sprite) {
    g_texts.Delete(BlockOf(Sprite), DisposeTextSprite);
}

KREL_API void krelClearTextSprites(void) {
    g_texts.Clear(DisposeTextSprite);
}

} // extern "C"
