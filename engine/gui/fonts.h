// Fonts: glyph atlases rendered from installed faces or read from a metrics file and an image.
// The atlas builder and the metrics-file reader are free of GL, so that the font tool and the
// fuzz target use them as they are.
#pragma once

#include "engine/gui/font_metrics.h"
#include "kestrel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace krel::gui {

// The largest atlas width or height in pixels.
constexpr uint64_t kMaxAtlasSide = 16384;

// True when `font` is a font the engine made and has not freed. A record that still points at
// a freed font draws as if its font were nil; the engine reads no font that is not live.
bool LiveFont(const TFont* font);

// The arguments of krelGenFont.
struct FontRequest {
    int32_t size = 0;           // rendering height in pixels (negative: em height)
    const char* face = nullptr; // face name, nil for the default face
    uint32_t cellWidth = 0;     // pixels of one atlas cell
    uint32_t cellHeight = 0;
    uint16_t firstChar = 0;
    uint16_t lastChar = 0;
    uint16_t maxColumns = 0; // cells per atlas row at most
    uint16_t margin = 0;     // empty pixels on each side of a glyph in its cell
    bool symbol = false;
};

// A rendered atlas: glyph k (code firstChar + k) in cell k, cells along the top row first.
struct FontAtlas {
    uint16_t firstChar = 0;
    uint16_t lastChar = 0;
    uint16_t columns = 0;
    uint16_t rows = 0;
    uint32_t width = 0; // pixels
    uint32_t height = 0;
    std::vector<uint8_t> coverage; // width x height bytes, top row first
    std::vector<uint8_t> widths;   // each glyph's advance in percent of the widest advance
    std::string family;            // the installed face that rendered it, and its file
    std::string file;
};

enum class AtlasResult {
    Ok,
    BadRequest, // MaxColumns 0, LastChar < FirstChar, a margin of half a cell or more, an atlas
                // side beyond kMaxAtlasSide
    NoFace,     // no face could be opened at that size
    NoMemory,
};
// Why BuildFontAtlas refuses a request as BadRequest ("MaxColumns is 0", ...); "" when it
// does not.
std::string RequestRefusal(const FontRequest& request);
// The most memory krelGenFont may take at its peak for a request, estimated from its sizes
// before anything is allocated (0 for a request without characters or columns).
uint64_t GenFontPeakBytes(const FontRequest& request);
// Lays out and renders the atlas of a request: each code's glyph (its low byte) is rendered
// at the request's size and the box of its advance is averaged down into its cell inside the
// margins; widths are advances over the face's widest advance times 100, rounded half to even.
AtlasResult BuildFontAtlas(const FontRequest& request, FontAtlas& out);
// The atlas as texture pixels: RGBA rows bottom first, every channel equal to the coverage.
std::vector<uint8_t> AtlasRgba(const FontAtlas& atlas);

} // namespace krel::gui
