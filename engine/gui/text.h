// Text sprites, and the glyph measuring, glyph drawing and text copies that button captions
// share with them (a button's first 13 fields are those of a text sprite).
#pragma once

#include "kestrel.h"

#include <cstdint>

namespace krel::gui {

// The pen's advance for code `code`: its width entry times charWidth / 100, or charWidth for a
// monospaced font, a code without width entry, or no font at all.
float GlyphAdvance(const TFont* font, uint8_t code, float charWidth);
// Width of a zero-terminated text as one line: each code's advance plus `spacing`, less one
// `spacing` (so the empty text measures -spacing). Line ends count as ordinary codes.
float MeasureText(const TFont* font, const char* text, float charWidth, float spacing);

// Emits the quads of text[0..length) (ending early at a zero byte), the pen starting at (0, 0):
// each glyph of the font's range is a charHeight-high quad of its advance showing its whole
// cell, after which the pen moves right by the advance plus `spacing`; a carriage return takes
// the pen back to x 0, a line feed down by `lineDrop`; other codes outside the font take no
// space. Call between glBegin(GL_QUADS) and glEnd.
void EmitGlyphQuads(const TFont& font, const char* text, int32_t length, float charWidth,
                    float charHeight, float spacing, float lineDrop);

// Replaces the record's text with an engine copy of `text` (nil: the empty text) and sets
// Length. A copy of the same length is reused. A buffer of the application's that Text points at
// is neither written nor freed. False when memory runs out (the record is unchanged). The record
// is a text sprite or a button (its first fields), registered with the copy behind it
// (WithTextCopy of widget_rules.h).
bool SetTextCopy(TTextSprite& record, const char* text);
// Frees the engine's copy of the record's text (Text becomes nil when it pointed at it).
void FreeTextCopy(TTextSprite& record);
// The record's font when it is a font of the engine, else nil (a freed font counts as none).
const TFont* LiveFontOf(const TTextSprite& record);

// Draws a text sprite: nothing without font, atlas, text or characters.
void DrawTextSprite(PTextSprite sprite);

// The record view of a button's first 13 fields.
inline TTextSprite& TextFieldsOf(PButtonSprite button) {
    return *reinterpret_cast<TTextSprite*>(button);
}

} // namespace krel::gui
