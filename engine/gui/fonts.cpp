// Fonts: atlas layout, glyph reduction into the cells, and the exported creation and release
// of fonts.
#include "engine/gui/fonts.h"

#include "engine/frame/lifetime.h"
#include "engine/frame/load_log.h"
#include "engine/frame/live_list.h"
#include "engine/frame/log.h"
#include "engine/platform/fonts.h"
#include "engine/platform/platform.h"
#include "engine/resources/image_files.h"
#include "engine/resources/textures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

namespace krel::gui {
namespace {

// One glyph reduced into the inner part of a cell, with its advance.
struct ReducedGlyph {
    int advance = 0;
    std::vector<uint8_t> pixels; // innerWidth x innerHeight, top row first
};

// round(100 * advance / widest), halves to even, held in a byte.
uint8_t PercentOf(int advance, int widest) {
    const uint64_t scaled = uint64_t(std::max(0, advance)) * 100;
    const uint64_t w = uint64_t(std::max(1, widest));
    uint64_t q = scaled / w;
    const uint64_t twice = (scaled % w) * 2;
    if (twice > w || (twice == w && (q & 1))) ++q;
    return uint8_t(std::min<uint64_t>(q, 255));
}

// Averages the glyph's box [0, boxWidth) x [0, boxHeight) (pen at x 0, cell top at y 0) down
// into a width x height block: every target pixel is the mean coverage of the part of the box
// it covers. Pixels of the glyph outside the box are cut off. `scratch` is reused between calls.
struct ReduceScratch {
    std::vector<double> sums; // per target column
    std::vector<int> firstX;  // glyph columns under target column i: [firstX, endX)
    std::vector<int> endX;
};
void ReduceGlyph(const plat::GlyphCoverage& g, int boxWidth, int boxHeight, int width, int height,
                 std::vector<uint8_t>& out, ReduceScratch& scratch) {
    out.assign(size_t(width) * size_t(height), 0);
    if (boxWidth <= 0 || boxHeight <= 0 || g.width <= 0 || g.height <= 0) return;
    const double sx = double(boxWidth) / width, sy = double(boxHeight) / height;
    const int xBegin = std::max(0, g.left), xEnd = std::min(boxWidth, g.left + g.width);
    const int yBegin = std::max(0, g.top), yEnd = std::min(boxHeight, g.top + g.height);
    std::vector<double>& sums = scratch.sums;
    sums.resize(size_t(width));
    scratch.firstX.resize(size_t(width));
    scratch.endX.resize(size_t(width));
    for (int i = 0; i < width; ++i) {
        scratch.firstX[size_t(i)] = std::max(xBegin, int(std::floor(i * sx)));
        scratch.endX[size_t(i)] = std::min(xEnd, int(std::ceil((i + 1) * sx)));
    }
    for (int j = 0; j < height; ++j) {
        // The glyph rows under target row j, each weighted by how much of it the row covers.
        const double top = j * sy, bottom = (j + 1) * sy;
        const int y0 = std::max(yBegin, int(std::floor(top)));
        const int y1 = std::min(yEnd, int(std::ceil(bottom)));
        if (y0 >= y1) continue;
        std::fill(sums.begin(), sums.end(), 0.0);
        for (int y = y0; y < y1; ++y) {
            const double wy = std::min(bottom, y + 1.0) - std::max(top, double(y));
            const uint8_t* row = g.rows + ptrdiff_t(y - g.top) * g.pitch;
            for (int i = 0; i < width; ++i) {
                const double left = i * sx, right = (i + 1) * sx;
                double sum = 0;
                for (int x = scratch.firstX[size_t(i)]; x < scratch.endX[size_t(i)]; ++x)
                    sum += (std::min(right, x + 1.0) - std::max(left, double(x))) * row[x - g.left];
                sums[size_t(i)] += wy * sum;
            }
        }
        uint8_t* target = &out[size_t(j) * size_t(width)];
        const double area = sx * sy;
        for (int i = 0; i < width; ++i)
            target[i] = uint8_t(std::clamp(std::lround(sums[size_t(i)] / area), 0L, 255L));
    }
}

struct FaceCloser {
    void operator()(plat::FontFace* f) const { plat::CloseFontFace(f); }
};

// Every font the engine made and has not freed (records of lifetime::NewRecord).
LiveList<TFont> g_fonts;

// Frees a font's width table (its block goes with the record).
void FreeWidths(void* record) {
    std::free(static_cast<PFont>(record)->Widths);
}

// A zero-filled font record with its width table, on the font list; nullptr when memory runs
// out.
PFont NewFont(uint16_t first, uint16_t last, uint16_t columns, uint16_t rows,
              const std::vector<uint8_t>& widths) {
    try {
        g_fonts.Reserve();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    auto* font = static_cast<PFont>(lifetime::NewRecord(sizeof(TFont), lifetime::kFontRecord));
    if (!font) return nullptr;
    font->FirstChar = first;
    font->LastChar = last;
    font->Columns = columns;
    font->Rows = rows;
    font->CellWidth = 1.0f / float(columns);
    font->CellHeight = 1.0f / float(rows);
    if (!widths.empty()) {
        font->Widths = static_cast<uint8_t*>(std::malloc(widths.size()));
        if (!font->Widths) {
            lifetime::FreeRecord(font);
            return nullptr;
        }
        std::memcpy(font->Widths, widths.data(), widths.size());
        font->WidthCount = uint16_t(std::min<size_t>(widths.size(), 0xFFFF));
    }
    g_fonts.Append(font);
    return font;
}

// A font that never left krelGenFont.
void DiscardFont(PFont font) {
    g_fonts.Remove(font);
    FreeWidths(font);
    lifetime::FreeRecord(font);
}

} // namespace

bool LiveFont(const TFont* font) {
    return g_fonts.Contains(font);
}

uint64_t GenFontPeakBytes(const FontRequest& r) {
    if (r.maxColumns == 0 || r.lastChar < r.firstChar) return 0;
    const uint64_t count = uint64_t(r.lastChar) - r.firstChar + 1;
    const uint64_t columns = std::min<uint64_t>(count, r.maxColumns);
    const uint64_t rows = (count + columns - 1) / columns;
    const uint64_t atlas = uint64_t(r.cellWidth) * columns * uint64_t(r.cellHeight) * rows;
    const uint64_t cell = uint64_t(r.cellWidth) * r.cellHeight;
    // A glyph rendered at the size: up to twice as wide as high, with a widened copy of a
    // one-bit rendering.
    const uint64_t side = uint64_t(std::abs(int64_t(r.size)));
    const uint64_t glyph = 4 * side * side;
    // Building: the coverage, a reduced cell per distinct glyph (at most one per byte value) and
    // the glyph being rendered. Then the coverage and its RGBA copy, then the RGBA pixels and
    // the driver's copy of them.
    const uint64_t building = atlas + std::min<uint64_t>(count, 256) * cell + glyph;
    return std::max({building, 5 * atlas, 8 * atlas});
}

std::string RequestRefusal(const FontRequest& request) {
    if (request.maxColumns == 0) return "MaxColumns is 0";
    if (request.lastChar < request.firstChar)
        return "LastChar " + std::to_string(request.lastChar) + " is below FirstChar " +
               std::to_string(request.firstChar);
    if (uint64_t(request.margin) * 2 >= request.cellWidth ||
        uint64_t(request.margin) * 2 >= request.cellHeight)
        return "a margin of " + std::to_string(request.margin) + " is half a cell of " +
               std::to_string(request.cellWidth) + " x " + std::to_string(request.cellHeight) +
               " or more";
    const uint32_t count = uint32_t(request.lastChar) - request.firstChar + 1;
    const uint32_t columns = count < request.maxColumns ? count : request.maxColumns;
    const uint32_t rows = (count + columns - 1) / columns;
    const uint64_t width = uint64_t(request.cellWidth) * columns;
    const uint64_t height = uint64_t(request.cellHeight) * rows;
    if (width > kMaxAtlasSide || height > kMaxAtlasSide)
        return "the atlas would be " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels; a side may be " + std::to_string(kMaxAtlasSide);
    return std::string();
}

AtlasResult BuildFontAtlas(const FontRequest& request, FontAtlas& out) {
    out = FontAtlas{};
    if (!RequestRefusal(request).empty()) return AtlasResult::BadRequest;
    const uint32_t count = uint32_t(request.lastChar) - request.firstChar + 1;
    const uint32_t columns = count < request.maxColumns ? count : request.maxColumns;
    const uint32_t rows = (count + columns - 1) / columns;
    const uint64_t width = uint64_t(request.cellWidth) * columns;
    const uint64_t height = uint64_t(request.cellHeight) * rows;

    std::unique_ptr<plat::FontFace, FaceCloser> face(
        plat::OpenFontFace(request.face, request.size, request.symbol));
    if (!face) return AtlasResult::NoFace;
    const plat::FontFaceInfo& info = plat::FaceInfo(face.get());

    const int innerWidth = int(request.cellWidth - 2u * request.margin);
    const int innerHeight = int(request.cellHeight - 2u * request.margin);
    try {
        out.coverage.assign(size_t(width) * size_t(height), 0);
        out.widths.resize(count);
        // Codes that show the same glyph (every code's low byte, the missing-glyph box) are
        // rendered and reduced once.
        std::unordered_map<uint32_t, ReducedGlyph> reduced;
        ReduceScratch scratch;
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t glyph = plat::GlyphOf(face.get(), uint8_t(request.firstChar + k));
            auto [it, fresh] = reduced.try_emplace(glyph);
            ReducedGlyph& cell = it->second;
            if (fresh) {
                plat::GlyphCoverage g;
                if (plat::RenderGlyph(face.get(), glyph, g)) cell.advance = g.advance;
                ReduceGlyph(g, cell.advance, info.height, innerWidth, innerHeight, cell.pixels,
                            scratch);
            }
            out.widths[k] = PercentOf(cell.advance, info.maxAdvance);
            const size_t x = size_t(k % columns) * request.cellWidth + request.margin;
            const size_t y = size_t(k / columns) * request.cellHeight + request.margin;
            for (int j = 0; j < innerHeight; ++j)
                std::memcpy(&out.coverage[(y + size_t(j)) * size_t(width) + x],
                            &cell.pixels[size_t(j) * size_t(innerWidth)], size_t(innerWidth));
        }
    } catch (const std::bad_alloc&) {
        out = FontAtlas{};
        return AtlasResult::NoMemory;
    }
    out.firstChar = request.firstChar;
    out.lastChar = request.lastChar;
    out.columns = uint16_t(columns);
    out.rows = uint16_t(rows);
    out.width = uint32_t(width);
    out.height = uint32_t(height);
    out.family = info.family;
    out.file = info.file;
    return AtlasResult::Ok;
}

std::vector<uint8_t> AtlasRgba(const FontAtlas& atlas) {
    std::vector<uint8_t> rgba(size_t(atlas.width) * atlas.height * 4);
    for (uint32_t y = 0; y < atlas.height; ++y) {
        const uint8_t* src = &atlas.coverage[size_t(atlas.height - 1 - y) * atlas.width];
        uint8_t* dst = &rgba[size_t(y) * atlas.width * 4];
        for (uint32_t x = 0; x < atlas.width; ++x)
            std::memset(dst + size_t(x) * 4, src[x], 4);
    }
    return rgba;
}

} // namespace krel::gui

using namespace krel;
using namespace krel::gui;

extern "C" {

KREL_API PFont krelGenFont(int32_t Size, const char* FontName, uint32_t CellPixelsX,
                           uint32_t CellPixelsY, uint16_t FirstChar, uint16_t LastChar,
                           uint16_t MaxColumns, uint16_t Margin, uint8_t Symbol) {
    auto fail = [FontName](const std::string& why) {
        log::LoadFailed("krelGenFont", {FontName}, why);
        return nullptr;
    };
    // The atlas goes into a texture: nothing without the rendering context.
    if (!plat::HasGLContext()) return fail(log::kNoContext);
    FontRequest request;
    request.size = Size;
    request.face = FontName;
    request.cellWidth = CellPixelsX;
    request.cellHeight = CellPixelsY;
    request.firstChar = FirstChar;
    request.lastChar = LastChar;
    request.maxColumns = MaxColumns;
    request.margin = Margin;
    request.symbol = Symbol != 0;
    const uint64_t peak = GenFontPeakBytes(request);
    if (peak > images::kMaxLoadBytes) {
        const std::string line = "krelGenFont: refused, the font would take about " +
                                 std::to_string(peak >> 20) + " MiB (at most " +
                                 std::to_string(images::kMaxLoadBytes >> 20) + " MiB)";
        log::Write(line.c_str(), true, true);
        return nullptr;
    }
    FontAtlas atlas;
    switch (BuildFontAtlas(request, atlas)) {
    case AtlasResult::Ok:
        break;
    case AtlasResult::BadRequest:
        return fail("unsupported request (" + RequestRefusal(request) + ")");
    case AtlasResult::NoFace:
        return fail("no installed face can be opened at size " + std::to_string(Size));
    case AtlasResult::NoMemory:
        return fail(log::kOutOfMemory);
    }

    PFont font = NewFont(atlas.firstChar, atlas.lastChar, atlas.columns, atlas.rows, atlas.widths);
    if (!font) return fail(log::kOutOfMemory);
    try {
        const std::vector<uint8_t> rgba = AtlasRgba(atlas);
        atlas.coverage = {};
        font->Texture = textures::AddRgbaTexture(rgba.data(), atlas.width, atlas.height, tfLinear,
                                                 tmModulate, true);
    } catch (const std::bad_alloc&) {
        font->Texture = nullptr;
    }
    if (!font->Texture) {
        DiscardFont(font);
        return fail(log::kOutOfMemory);
    }
    return font;
}

KREL_API PFont krelLoadFont(const char* FontFile, const char* TextureFile) {
    auto fail = [FontFile, TextureFile](const std::string& why) {
        log::LoadFailed("krelLoadFont", {FontFile, TextureFile}, why);
        return nullptr;
    };
    FontMetrics metrics;
    std::string why;
    if (!ReadFontMetricsFile(FontFile, MetricsLayout::Grid, metrics, &why)) return fail(why);

    PFont font =
        NewFont(metrics.firstChar, metrics.lastChar, metrics.columns, metrics.rows, metrics.widths);
    if (!font) return fail(log::kOutOfMemory);
    if (TextureFile)
        font->Texture = krelAddTexture(TextureFile, tfLinear, tmModulate, tcqRGBA_DXT3, 1, 1, 0);
    return font;
}

KREL_API void krelFreeFont(PFont Font) {
    // A pointer that is no font of the engine (nil, or one freed already) is ignored.
    if (!g_fonts.Remove(Font)) return;
    krelDeleteTexture(Font->Texture);
    lifetime::RetireRecord(Font, FreeWidths);
}

} // extern "C"
