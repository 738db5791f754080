// The platform's font rasteriser: installed faces found by name through the font
// configuration, glyphs rendered as 8-bit coverage, byte codes mapped to characters the way an
// ANSI (Windows-1252) or symbol font maps them.
#pragma once

#include <cstdint>
#include <string>

namespace krel::plat {

// The largest rendering height OpenFontFace accepts, in pixels.
constexpr int32_t kMaxFontSize = 4096;

struct FontFace;

// What a face looks like at its rendering size, in whole pixels.
struct FontFaceInfo {
    int ascent = 0;     // top of the character cell to the baseline
    int height = 0;     // character cell: ascent + descent
    int maxAdvance = 0; // the largest advance of a glyph that a byte code shows (at least 1)
    std::string family; // the installed face that was found
    std::string file;
};

// Opens the installed face that the font configuration finds for `name` (its default face when
// nothing installed matches; nil or "" asks for the default), rendered `size` pixels high: a
// positive size is the character cell (ascent + descent), a negative one the em height. With
// `symbol` byte code c shows the character U+F000 + c, or c when the face has no U+F000 + c;
// otherwise c is read as Windows-1252. nullptr when the size is 0 or beyond kMaxFontSize, or no
// scalable face can be opened.
FontFace* OpenFontFace(const char* name, int32_t size, bool symbol);
void CloseFontFace(FontFace* face);
const FontFaceInfo& FaceInfo(const FontFace* face);

// The glyph that byte code `code` shows (the face's missing-glyph box for characters it lacks).
// Codes that show the same glyph give the same value.
uint32_t GlyphOf(FontFace* face, uint8_t code);

// A rendered glyph. Coverage rows run top to bottom, `pitch` bytes apart; the top-left pixel
// sits `left` pixels right of the pen and `top` pixels below the top of the character cell.
// `advance` is the pen's move in whole pixels. Valid until the next RenderGlyph or CloseFontFace.
struct GlyphCoverage {
    int advance = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int pitch = 0;
    const uint8_t* rows = nullptr;
};
// False when the glyph cannot be rendered.
bool RenderGlyph(FontFace* face, uint32_t glyph, GlyphCoverage& out);

} // namespace krel::plat
