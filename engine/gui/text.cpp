// Text sprites: registration, the engine's copies of their text, measuring, and drawing with
// blinking and centring.
#include "engine/gui/text.h"

#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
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
#include <unordered_map>

namespace krel::gui {
namespace {

// A button's first 13 fields are a text sprite's.
static_assert(offsetof(TButtonSprite, Text) == offsetof(TTextSprite, Text));
static_assert(offsetof(TButtonSprite, Font) == offsetof(TTextSprite, Font));
static_assert(offsetof(TButtonSprite, Length) == offsetof(TTextSprite, Length));
static_assert(offsetof(TButtonSprite, TextWidth) == offsetof(TTextSprite, TextWidth));
static_assert(offsetof(TButtonSprite, Spacing) == offsetof(TTextSprite, Spacing));
static_assert(offsetof(TButtonSprite, LineSpacing) == offsetof(TTextSprite, LineSpacing));
static_assert(offsetof(TTextSprite, CharWidth) == offsetof(TEasySprite, Width));

// The engine's copy of each record's text, by record. The record's Text field may point at a
// buffer of the application's instead; only these copies are ever written or freed.
struct TextCopy {
    char* text = nullptr;
    size_t size = 0; // bytes, terminator included
};
std::unordered_map<const void*, TextCopy> g_copies;

void ReleaseTextSprite(void* record) {
    FreeTextCopy(*static_cast<PTextSprite>(record));
}

void InstallHooks() {
    static const bool installed = [] {
        sprites::SetKindHooks(
            stTextSprite,
            sprites::KindHooks{[](void* r) { DrawTextSprite(static_cast<PTextSprite>(r)); },
                               ReleaseTextSprite});
        return true;
    }();
    (void)installed;
}

} // namespace

float GlyphAdvance(const TFont* font, uint8_t code, float charWidth) {
    if (font && font->WidthCount != 0 && font->Widths && code >= font->FirstChar &&
        code <= font->LastChar) {
        const unsigned k = unsigned(code - font->FirstChar);
        if (k < font->WidthCount) return float(font->Widths[k]) * charWidth / 100.0f;
    }
    return charWidth;
}

float MeasureText(const TFont* font, const char* text, float charWidth, float spacing) {
    float width = 0;
    if (text)
        for (const char* p = text; *p; ++p)
            width += GlyphAdvance(font, uint8_t(*p), charWidth) + spacing;
    return width - spacing;
}

void EmitGlyphQuads(const TFont& font, const char* text, int32_t length, float charWidth,
                    float charHeight, float spacing, float lineDrop) {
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
        if (c == 10) {
            py += lineDrop;
            continue;
        }
        if (c < font.FirstChar || c > font.LastChar) continue;
        const unsigned k = unsigned(c - font.FirstChar);
        const float a = GlyphAdvance(&font, c, charWidth);
        const float s0 = float(k % columns) / float(columns);
        const float t0 = 1.0f - float(k / columns) * cellHeight;
        glTexCoord2f(s0, t0);
        glVertex2f(px, py);
        glTexCoord2f(s0, t0 - cellHeight);
        glVertex2f(px, py + charHeight);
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
    if (n >= size_t(INT32_MAX)) return false;
    try {
        auto [it, fresh] = g_copies.try_emplace(&record);
        TextCopy& copy = it->second;
        const bool reuse = copy.text && record.Text == copy.text &&
                           int64_t(n) == int64_t(record.Length) && n < copy.size;
        if (reuse) {
            std::memmove(copy.text, source, n + 1); // the new text may be the copy itself
        } else {
            char* replacement = static_cast<char*>(std::malloc(n + 1));
            if (!replacement) {
                if (fresh) g_copies.erase(it);
                return false;
            }
            std::memcpy(replacement, source, n + 1);
            std::free(copy.text);
            copy = TextCopy{replacement, n + 1};
        }
        record.Text = copy.text;
        record.Length = int32_t(n);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void FreeTextCopy(TTextSprite& record) {
    const auto it = g_copies.find(&record);
    if (it == g_copies.end()) return;
    if (record.Text == it->second.text) record.Text = nullptr;
    std::free(it->second.text);
    g_copies.erase(it);
}

void DrawTextSprite(PTextSprite s) {
    const TFont* font = s->Font;
    if (!font || !font->Texture || !s->Text || s->Length <= 0) return;
    glPushMatrix();
    float x = s->X;
    if (s->Centered) x -= MeasureText(font, s->Text, s->CharWidth, s->Spacing) / 2;
    glTranslatef(x, s->Y, 0);
    textures::Apply(font->Texture);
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
    InstallHooks();
    auto* s =
        static_cast<PTextSprite>(sprites::RegisterRecord(sizeof(TTextSprite), stTextSprite, Layer));
    if (!s) return nullptr;
    s->CharWidth = 1;
    s->CharHeight = 1.1f;
    s->ColorR = s->ColorG = s->ColorB = s->ColorA = 1;
    if (Text && !SetTextCopy(*s, Text)) {
        sprites::RemoveRecord(s);
        return nullptr;
    }
    return s;
}

KREL_API void krelSetTextToSprite(const char* Text, PTextSprite Sprite) {
    if (!Sprite || !SetTextCopy(*Sprite, Text)) return;
    Sprite->TextWidth = krelGetTextSpriteWidth(Sprite, nullptr);
}

KREL_API float krelGetTextSpriteWidth(PTextSprite Sprite, const char* Text) {
    if (!Sprite) return 0;
    return MeasureText(Sprite->Font, Text ? Text : Sprite->Text, Sprite->CharWidth,
                       Sprite->Spacing);
}

KREL_API void krelDeleteTextSprite(PTextSprite Sprite) {
    if (!Sprite || Sprite->SpriteType != stTextSprite) return;
    FreeTextCopy(*Sprite);
    sprites::RemoveRecord(Sprite);
}

} // extern "C"
