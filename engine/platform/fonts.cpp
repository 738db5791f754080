// The font rasteriser: fontconfig finds an installed face for a name, FreeType renders its
// glyphs as 8-bit anti-aliased coverage.
#include "engine/platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <vector>

namespace krel::plat {

struct FontFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool symbol = false;
    FontFaceInfo info;
    std::vector<uint8_t> expanded; // a 1-bit glyph widened to 8-bit coverage
};

namespace {

// Characters of the bytes 0x80..0x9F in Windows-1252; the five bytes the code page leaves
// unassigned stand for themselves, as the system's conversion maps them.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t Windows1252(uint8_t code) {
    return code >= 0x80 && code < 0xA0 ? kWindows1252High[code - 0x80] : code;
}

bool StartFontConfig() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = FcInit() == FcTrue; });
    return ok;
}

// The file (and face index in it) of the best installed match for a family name; the font
// configuration's default face when nothing matches better.
bool FindFace(const char* name, std::string& file, int& index, std::string& family) {
    if (!StartFontConfig()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    if (name && *name)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        FcChar8* name8 = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name8) == FcResultMatch && name8)
            family = reinterpret_cast<const char*>(name8);
    }
    FcPatternDestroy(match);
    return found;
}

// Scales the face: a positive size is its cell height (the system ascent and descent of the
// face together), a negative one its em height.
bool SetSize(FontFace& f, int32_t size) {
    FT_Face face = f.face;
    const double units = face->units_per_EM > 0 ? face->units_per_EM : 1000.0;
    double ascent = face->ascender, descent = -double(face->descender);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
    if (ascent + descent <= 0) {
        ascent = units * 0.8;
        descent = units * 0.2;
    }
    const double em = size > 0 ? double(size) * units / (ascent + descent) : -double(size);
    const FT_F26Dot6 em64 = std::max<FT_F26Dot6>(1, FT_F26Dot6(std::llround(em * 64)));
    if (FT_Set_Char_Size(face, 0, em64, 72, 72) != 0) return false;
    const double scale = double(em64) / 64.0 / units;
    f.info.ascent = int(std::lround(ascent * scale));
    f.info.height = std::max(1, f.info.ascent + int(std::lround(descent * scale)));
    return true;
}

// The pen's move of a glyph in whole pixels (unhinted, rounded half up), 0 when unknown.
int AdvanceOf(FT_Face face, uint32_t glyph) {
    FT_Fixed advance = 0; // 16.16 pixels
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_HINTING, &advance) != 0) return 0;
    return int((advance + 0x8000) >> 16);
}

} // namespace

FontFace* OpenFontFace(const char* name, int32_t size, bool symbol) {
    if (size == 0 || size > kMaxFontSize || size < -kMaxFontSize) return nullptr;
    std::string file, family;
    int index = 0;
    if (!FindFace(name, file, index, family)) return nullptr;

    auto* f = new (std::nothrow) FontFace;
    if (!f) return nullptr;
    f->symbol = symbol;
    f->info.family = family;
    f->info.file = file;
    if (FT_Init_FreeType(&f->library) != 0) {
        f->library = nullptr;
        CloseFontFace(f);
        return nullptr;
    }
    if (FT_New_Face(f->library, file.c_str(), index, &f->face) != 0) {
        f->face = nullptr;
        CloseFontFace(f);
        return nullptr;
    }
    if (!FT_IS_SCALABLE(f->face) || !SetSize(*f, size)) {
        CloseFontFace(f);
        return nullptr;
    }
    bool selected = false;
    if (symbol) selected = FT_Select_Charmap(f->face, FT_ENCODING_MS_SYMBOL) == 0;
    if (!selected) FT_Select_Charmap(f->face, FT_ENCODING_UNICODE);
    // The widest glyph that a byte code can show.
    int widest = 1;
    for (int code = 0; code < 256; ++code)
        widest = std::max(widest, AdvanceOf(f->face, GlyphOf(f, uint8_t(code))));
    f->info.maxAdvance = widest;
    return f;
}

void CloseFontFace(FontFace* f) {
    if (!f) return;
    if (f->face) FT_Done_Face(f->face);
    if (f->library) FT_Done_FreeType(f->library);
    delete f;
}

const FontFaceInfo& FaceInfo(const FontFace* f) {
    return f->info;
}

uint32_t GlyphOf(FontFace* f, uint8_t code) {
    if (!f->symbol) return FT_Get_Char_Index(f->face, Windows1252(code));
    if (const FT_UInt glyph = FT_Get_Char_Index(f->face, 0xF000u + code)) return glyph;
    return FT_Get_Char_Index(f->face, code);
}

bool RenderGlyph(FontFace* f, uint32_t glyph, GlyphCoverage& out) {
    out = GlyphCoverage{};
    // Unhinted outlines: the glyph is rendered large and averaged down afterwards, where
    // hinting for the large size would only shift it.
    if (FT_Load_Glyph(f->face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) != 0)
        return false;
    const FT_GlyphSlot slot = f->face->glyph;
    out.advance = AdvanceOf(f->face, glyph);
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0 || !bitmap.buffer) return true;
    out.left = slot->bitmap_left;
    out.top = f->info.ascent - slot->bitmap_top;
    out.width = int(bitmap.width);
    out.height = int(bitmap.rows);
    // A negative pitch stores the bottom row first.
    const uint8_t* top = bitmap.pitch >= 0
                             ? bitmap.buffer
                             : bitmap.buffer + size_t(out.height - 1) * size_t(-bitmap.pitch);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        out.pitch = bitmap.pitch;
        out.rows = top;
        return true;
    }
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
        out.width = out.height = 0; // no coverage of a kind this rasteriser reads
        return true;
    }
    f->expanded.assign(size_t(out.width) * size_t(out.height), 0);
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* row = top + ptrdiff_t(y) * bitmap.pitch;
        for (int x = 0; x < out.width; ++x)
            if (row[x >> 3] & (0x80 >> (x & 7)))
                f->expanded[size_t(y) * size_t(out.width) + size_t(x)] = 255;
    }
    out.pitch = out.width;
    out.rows = f->expanded.data();
    return true;
}

} // namespace krel::plat
