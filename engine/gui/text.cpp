// Text sprites: registration, the engine's copies of their text, measuring, and drawing with
// blinking and centring.
#include "engine/gui/text.h"

#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/frame/lifetime.h"
#include "engine/gui/fonts.h"
#include "engine/gui/widget_rules.h"
#include "engine/resources/textures.h"
#include "engine/sprites/layers.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace krel::gui {
namespace {

// A button's first 13 fields are a text sprite's.
static_assert(offsetof(TButtonSprite, Text) == offsetof(TTextSprite, Text));
// TextFieldsOf hands a button to the text code as a TTextSprite, so a shared field that moved in
// only one of the two structs would make SetTextCopy and the measuring read or write some other
// field. These checks turn that into a build error.
static_assert(offsetof(TButtonSprite, Font) == offsetof(TTextSprite, Font));
static_assert(offsetof(TButtonSprite, Length) == offsetof(TTextSprite, Length));
static_assert(offsetof(TButtonSprite, TextWidth) == offsetof(TTextSprite, TextWidth));
static_assert(offsetof(TButtonSprite, Spacing) == offsetof(TTextSprite, Spacing));
static_assert(offsetof(TButtonSprite, LineSpacing) == offsetof(TTextSprite, LineSpacing));
static_assert(offsetof(TTextSprite, CharWidth) == offsetof(TEasySprite, Width));

// The engine's copy of a text sprite's or button's text, behind the record (by the kind it was
// made as).
TextCopy& CopyOf(TTextSprite& record) {
    // The copy lies behind the complete record, so its offset depends on the record type, and a
    // button viewed as a text sprite needs its own cast.
    if (lifetime::KindOf(&record) == stButtonSprite)
        return reinterpret_cast<WithTextCopy<TButtonSprite>*>(&record)->copy;
    return reinterpret_cast<WithTextCopy<TTextSprite>*>(&record)->copy;
}

void DisposeTextSprite(void* record) {
    // CopyOf asks for the record's kind, so the kind must still be known when this hook runs.
    FreeTextCopy(*static_cast<PTextSprite>(record));
}

void InstallHooks() {
    static const bool installed = [] {
        // The middle hook is nil because text sprites are kept in no list of their own; buttons
        // and sliders use it to leave theirs.
        sprites::SetKindHooks(
            stTextSprite,
            sprites::KindHooks{[](void* r) { DrawTextSprite(static_cast<PTextSprite>(r)); },
                               nullptr, DisposeTextSprite});
        return true;
    }();
    (void)installed;
}

} // namespace

float GlyphAdvance(const TFont* font, uint8_t code, float charWidth) {
    if (font && font->WidthCount != 0 && font->Widths && code >= font->FirstChar &&
        code <= font->LastChar) {
        const unsigned k = unsigned(code - font->FirstChar);
        // The width table may be shorter than the character range, hence this second check. With
        // FirstChar 32, code 65 reads entry 33; an entry of 60 at charWidth 0.5 advances by 0.3.
        if (k < font->WidthCount) return float(font->Widths[k]) * charWidth / 100.0f;
    }
    return charWidth;
}

float MeasureText(const TFont* font, const char* text, float charWidth, float spacing) {
    float width = 0;
    if (text)
        for (const char* p = text; *p; ++p)
            width += GlyphAdvance(font, uint8_t(*p), charWidth) + spacing;
    // The loop adds a spacing after the last code too. Three advances of 1 with spacing 0.5 sum to
    // 4.5 and measure 4.
    return width - spacing;
}

void EmitGlyphQuads(const TFont& font, const char* text, int32_t length, float charWidth,
                    float charHeight, float spacing, float lineDrop) {
    // Columns divides below, so a font without columns emits nothing.
    if (font.Columns == 0) return;
    const unsigned columns = font.Columns;
    const float cellWidth = font.CellWidth, cellHeight = font.CellHeight;
    float px = 0, py = 0;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t c = uint8_t(text[i]);
        if (c == 0) break;
        if (c == 13) {
            px = 0;
            continue;
        }
        // A line feed keeps the pen's x, so starting a new line at the left edge takes both codes
        // 13 and 10.
        if (c == 10) {
            py += lineDrop;
            continue;
        }
        if (c < font.FirstChar || c > font.LastChar) continue;
        const unsigned k = unsigned(c - font.FirstChar);
        const float a = GlyphAdvance(&font, c, charWidth);
        // Cells count from the top row, where t is 1. With 16 columns and a cellHeight of 0.125, k
        // = 35 is column 3 of row 2: s0 = 0.1875, t0 = 0.75.
        const float s0 = float(k % columns) / float(columns);
        const float t0 = 1.0f - float(k / columns) * cellHeight;
        glTexCoord2f(s0, t0);
        glVertex2f(px, py);
        glTexCoord2f(s0, t0 - cellHeight);
        glVertex2f(px, py + charHeight);
        // The whole cell is squeezed into the advance, because the atlas builder stretched the box
        // of each glyph's advance over its cell.
        glTexCoord2f(s0 + cellWidth, t0 - cellHeight);
        glVertex2f(px + a, py + charHeight);
        glTexCoord2f(s0 + cellWidth, t0);
        glVertex2f(px + a, py);
        px += a + spacing;
    }
}

bool SetTextCopy(TTextSprite& record, const char* text) {
    const char* source = text ? text : "";
    const size_t n = std::strlen(source);
    // Length is an int32_t, so longer texts are refused before anything changes.
    if (n >= size_t(INT32_MAX)) return false;
    TextCopy& copy = CopyOf(record);
    // The copy is rewritten in place while the record still shows it at the same length.
    const bool reuse = copy.text && record.Text == copy.text && int64_t(n) == record.Length;
    // `text` may be the record's own Text: the old buffer is freed only after its bytes have been
    // copied, and the reuse path moves them in place.
    if (!ReplaceTextCopy(copy, source, n, reuse)) return false;
    record.Text = copy.text;
    record.Length = int32_t(n);
    return true;
}

void FreeTextCopy(TTextSprite& record) {
    TextCopy& copy = CopyOf(record);
    // The pointers are compared before the buffer is freed; a Text that points at the
    // application's buffer stays as it is.
    if (record.Text == copy.text) record.Text = nullptr;
    gui::FreeTextCopy(copy);
}

const TFont* LiveFontOf(const TTextSprite& record) {
    return LiveFont(record.Font) ? record.Font : nullptr;
}

void DrawTextSprite(PTextSprite s) {
    // A freed font or a deleted atlas draws nothing, as none would.
    const TFont* font = LiveFontOf(*s);
    // Returning before glPushMatrix keeps the matrix stack balanced. A sprite skipped here does
    // not advance its blink phase either.
    if (!font || !textures::Live(font->Texture) || !s->Text || s->Length <= 0) return;
    glPushMatrix();
    float x = s->X;
    // X is then the middle of the text: at X 10, a width of 4 starts the pen at 8.
    if (s->Centered) x -= MeasureText(font, s->Text, s->CharWidth, s->Spacing) / 2;
    glTranslatef(x, s->Y, 0);
    textures::Apply(font->Texture);
    // This also moves the blink phase on, so each further draw in a frame would advance it again.
    BlinkColour(*s, FrameStep());
    glBegin(GL_QUADS);
    EmitGlyphQuads(*font, s->Text, s->Length, s->CharWidth, s->CharHeight, s->Spacing,
                   s->CharHeight + s->LineSpacing);
    glEnd();
    gl::Disable(gl::Cap::Blend);
    gl::Disable(gl::Cap::Texture2D);
    glPopMatrix();
}

} // namespace krel::gui

using namespace krel;
using namespace krel::gui;

extern "C" {

KREL_API PTextSprite krelAddTextSprite(const char* Text, uint8_t Layer) {
    // The hooks must be in place before the first record exists, since they draw it and free its
    // copy.
    InstallHooks();
    auto* s = static_cast<PTextSprite>(
        sprites::RegisterRecord(sizeof(WithTextCopy<TTextSprite>), stTextSprite, Layer));
    if (!s) return nullptr;
    s->CharWidth = 1;
    s->CharHeight = 1.1f;
    s->ColorR = s->ColorG = s->ColorB = s->ColorA = 1;
    // When the copy fails, the new record is removed again, so the caller gets either a sprite
    // with its text or nil.
    if (Text && !SetTextCopy(*s, Text)) {
        sprites::RemoveRecord(s);
        return nullptr;
    }
    return s;
}

KREL_API void krelSetTextToSprite(const char* Text, PTextSprite Sprite) {
    // Text sprites and buttons only (they keep a copy of their text); anything else, a deleted
    // one included, is ignored.
    if (!lifetime::IsLive(Sprite)) return;
    const uint8_t kind = lifetime::KindOf(Sprite);
    if ((kind != stTextSprite && kind != stButtonSprite) || !SetTextCopy(*Sprite, Text)) return;
    // Measured with the current font, CharWidth and Spacing; changing those fields later leaves
    // TextWidth as it is until the text is set again.
    Sprite->TextWidth = krelGetTextSpriteWidth(Sprite, nullptr);
}

KREL_API float krelGetTextSpriteWidth(PTextSprite Sprite, const char* Text) {
    if (!Sprite) return 0;
    return MeasureText(LiveFontOf(*Sprite), Text ? Text : Sprite->Text, Sprite->CharWidth,
                       Sprite->Spacing);
}

KREL_API void krelDeleteTextSprite(PTextSprite Sprite) {
    // Text sprites only, hidden ones too; the copy goes with the block.
    if (!lifetime::IsLive(Sprite) || lifetime::KindOf(Sprite) != stTextSprite) return;
    // Buttons are turned away above because they must also leave the button list, which
    // krelDeleteButtonSprite sees to.
    sprites::RemoveRecord(Sprite);
}

} // extern "C"
