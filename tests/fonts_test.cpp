// Fonts: the atlas grid, glyph cells and width table of generated fonts, the arguments
// krelGenFont refuses, the face fallback and the symbol mapping, metrics files read by
// krelLoadFont, and freeing.
#include "gui_scene.h"

#include "engine/resources/textures.h"

#include <algorithm>

using namespace krel;
using namespace krel::testing;
using namespace gui_scene;

namespace {

class Fonts : public ::testing::Test {
protected:
    void SetUp() override { StartEngine(); }
    void TearDown() override {
        krelDestroy();
        UseRealClock();
    }
};

size_t TextureCount() {
    return textures::Table().size();
}

// The atlas of a font read back from its texture: coverage per pixel, row 0 at the top (the
// texture stores the top row last). Fails the test when a pixel's channels differ: glyphs are
// white with alpha equal to brightness.
struct Atlas {
    int width = 0, height = 0;
    std::vector<uint8_t> value;
    uint8_t At(int x, int y) const { return value[size_t(y) * size_t(width) + size_t(x)]; }
};
Atlas ReadAtlas(PFont font) {
    Atlas a;
    const std::vector<uint8_t> rgba = ReadTextureLevel(font->Texture, 0, a.width, a.height);
    a.value.resize(size_t(a.width) * size_t(a.height));
    int mixed = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint8_t* p = &rgba[(size_t(a.height - 1 - y) * size_t(a.width) + size_t(x)) * 4];
            mixed += !(p[0] == p[1] && p[1] == p[2] && p[2] == p[3]);
            a.value[size_t(y) * size_t(a.width) + size_t(x)] = p[0];
        }
    EXPECT_EQ(mixed, 0) << "pixels whose colour and alpha differ";
    return a;
}

// Ink of one cell's inner area: bounding box of the pixels above a threshold.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, total = 0;
};
Ink InkOf(const Atlas& a, int cell, int columns, int cellSize, int margin) {
    Ink ink;
    const int x0 = (cell % columns) * cellSize, y0 = (cell / columns) * cellSize;
    for (int y = 0; y < cellSize; ++y)
        for (int x = 0; x < cellSize; ++x) {
            const uint8_t v = a.At(x0 + x, y0 + y);
            const bool inMargin =
                x < margin || y < margin || x >= cellSize - margin || y >= cellSize - margin;
            if (inMargin) {
                EXPECT_EQ(v, 0) << "margin pixel (" << x << ", " << y << ") of cell " << cell;
                continue;
            }
            ink.total += v;
            if (v < 64) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

} // namespace

TEST_F(Fonts, GridOfTheCodeRange) {
    struct Row {
        uint16_t first, last, maxColumns, columns, rows;
    } rows[] = {
        {32, 127, 16, 16, 6}, {32, 127, 100, 96, 1}, {32, 127, 96, 96, 1}, {65, 65, 4, 1, 1},
        {0, 255, 16, 16, 16}, {48, 57, 3, 3, 4}, // a last row only partly used
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.first << ".." << r.last << " max " << r.maxColumns);
        PFont f = krelGenFont(24, "Arial", 8, 6, r.first, r.last, r.maxColumns, 1, 0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->FirstChar, r.first);
        EXPECT_EQ(f->LastChar, r.last);
        EXPECT_EQ(f->Columns, r.columns);
        EXPECT_EQ(f->Rows, r.rows);
        EXPECT_FLOAT_EQ(f->CellWidth, 1.0f / r.columns);
        EXPECT_FLOAT_EQ(f->CellHeight, 1.0f / r.rows);
        EXPECT_EQ(f->WidthCount, r.last - r.first + 1);
        ASSERT_NE(f->Texture, nullptr);
        EXPECT_EQ(f->Texture->Width, 8u * r.columns);
        EXPECT_EQ(f->Texture->Height, 6u * r.rows);
        EXPECT_TRUE(f->Texture->Alpha);
        EXPECT_EQ(f->Texture->Mode, tmModulate);
        krelFreeFont(f);
    }
    EXPECT_EQ(TextureCount(), 0u);
}

TEST_F(Fonts, GlyphCellsAndWidthsOfAGeneratedFont) {
    constexpr int kCell = 32, kMargin = 2;
    PFont f = krelGenFont(128, "Arial", kCell, kCell, 0, 255, 16, kMargin, 0);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->WidthCount, 256);
    const Atlas atlas = ReadAtlas(f);
    ASSERT_EQ(atlas.width, 16 * kCell);
    ASSERT_EQ(atlas.height, 16 * kCell);
    auto ink = [&](char c) { return InkOf(atlas, uint8_t(c), 16, kCell, kMargin); };

    // The widest glyph of the face (Arial's '@') reads 100, the space about a quarter of it,
    // and narrow letters stay narrower than wide ones.
    EXPECT_EQ(*std::max_element(f->Widths, f->Widths + 256), 100);
    EXPECT_EQ(f->Widths[uint8_t('@')], 100);
    EXPECT_GE(f->Widths[uint8_t(' ')], 25);
    EXPECT_LE(f->Widths[uint8_t(' ')], 30);
    EXPECT_LT(f->Widths[uint8_t('i')], f->Widths[uint8_t('m')]);
    EXPECT_LT(f->Widths[uint8_t('m')], 100);

    // Cells: the space is empty; the top row of the image holds cell 0, so the underscore
    // lies low in its cell and the caret high; each glyph's advance box is stretched across
    // the inner width of its cell, so a wide letter reaches both margins.
    EXPECT_EQ(ink(' ').total, 0);
    EXPECT_GT(ink('_').top, kCell * 3 / 4);
    EXPECT_LE(ink('^').bottom, kCell / 2);
    EXPECT_LE(ink('W').left, kMargin + 1);
    EXPECT_GE(ink('W').right, kCell - kMargin - 2);
    EXPECT_LE(ink('|').right - ink('|').left, kCell / 3);
    // Codes map through Windows-1252: 0x80 is the euro sign, not the empty control code.
    EXPECT_GT(ink('\x80').total, 0);
    krelFreeFont(f);
}

TEST_F(Fonts, UnknownFacesFallBackToTheDefaultFace) {
    for (const char* name : {"No Such Face Anywhere", "", static_cast<const char*>(nullptr)}) {
        PFont f = krelGenFont(24, name, 8, 8, 32, 127, 16, 0, 0);
        ASSERT_NE(f, nullptr) << (name ? name : "nil");
        EXPECT_GT(f->Widths['M' - 32], f->Widths['i' - 32]);
        krelFreeFont(f);
    }
}

TEST_F(Fonts, SymbolFontsReadCodesAsThemselvesWhenThePrivateUseAreaIsEmpty) {
    gui::FontRequest request;
    request.size = 48;
    request.face = "Arial";
    request.cellWidth = request.cellHeight = 16;
    request.firstChar = 0x41;
    request.lastChar = 0x80;
    request.maxColumns = 64;
    gui::FontAtlas ansi, symbol;
    ASSERT_EQ(gui::BuildFontAtlas(request, ansi), gui::AtlasResult::Ok);
    request.symbol = true;
    ASSERT_EQ(gui::BuildFontAtlas(request, symbol), gui::AtlasResult::Ok);
    // 'A' (cell 0) is the same glyph either way; 0x80 (cell 63) is the euro sign in
    // Windows-1252 but U+0080, a control code without glyph, as a symbol code.
    auto cell = [](const gui::FontAtlas& a, int k) {
        std::vector<uint8_t> out;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                out.push_back(a.coverage[size_t(y) * a.width + size_t(k * 16 + x)]);
        return out;
    };
    EXPECT_EQ(cell(ansi, 0), cell(symbol, 0));
    EXPECT_NE(cell(ansi, 63), cell(symbol, 63));
}

TEST_F(Fonts, GenFontRefusesArgumentsItCannotLayOut) {
    struct Row {
        const char* why;
        int32_t size;
        uint32_t cellX, cellY;
        uint16_t first, last, maxColumns, margin;
    } rows[] = {
        {"no columns", 24, 8, 8, 32, 127, 0, 1},
        {"last below first", 24, 8, 8, 65, 64, 16, 1},
        {"margin of half a cell across", 24, 8, 16, 32, 127, 16, 4},
        {"margin of half a cell down", 24, 16, 8, 32, 127, 16, 4},
        {"zero cells", 24, 0, 0, 32, 127, 16, 0},
        {"atlas wider than 16384", 24, 8193, 8, 32, 33, 2, 0},
        {"atlas higher than 16384", 24, 8, 8193, 32, 33, 1, 0},
        {"cell product wrapping 32 bits", 24, 0x80000000u, 8, 32, 33, 2, 0},
        {"size 0", 0, 8, 8, 32, 127, 16, 0},
        {"size beyond 4096", 4097, 8, 8, 32, 127, 16, 0},
        {"negative size beyond 4096", -4097, 8, 8, 32, 127, 16, 0},
        {"most negative size", INT32_MIN, 8, 8, 32, 127, 16, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(krelGenFont(r.size, "Arial", r.cellX, r.cellY, r.first, r.last, r.maxColumns,
                              r.margin, 0),
                  nullptr)
            << r.why;
    EXPECT_EQ(TextureCount(), 0u);

    // Just inside the limits: a margin below half a cell, a 16384-pixel atlas side, an em size,
    // a very long face name, and every code (each showing its low byte's glyph; the width table
    // holds what its 16-bit count can say).
    const std::string longName(10000, 'x');
    for (PFont f : {krelGenFont(24, "Arial", 9, 9, 65, 66, 16, 4, 0),
                    krelGenFont(24, "Arial", 8192, 2, 65, 66, 2, 0, 0),
                    krelGenFont(-24, "Arial", 8, 8, 65, 66, 2, 0, 0),
                    krelGenFont(24, longName.c_str(), 8, 8, 65, 66, 2, 0, 0)}) {
        EXPECT_NE(f, nullptr);
        krelFreeFont(f);
    }
    PFont all = krelGenFont(24, "Arial", 1, 1, 0, 65535, 16384, 0, 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->Columns, 16384);
    EXPECT_EQ(all->Rows, 4);
    EXPECT_EQ(all->WidthCount, 65535);
    EXPECT_EQ(all->Widths[0x141], all->Widths[0x41]);
    krelFreeFont(all);
    // Without the rendering context nothing is made.
    krelDestroy();
    EXPECT_EQ(krelGenFont(24, "Arial", 8, 8, 32, 127, 16, 0, 0), nullptr);
}

TEST_F(Fonts, GenFontKeepsToTheMemoryBudgetOfALoad) {
    // Requests are measured before anything of their size is made: 512 MiB at the peak at most
    // (the atlas, its RGBA copy and the driver's copy of that: eight bytes an atlas pixel).
    gui::FontRequest r;
    r.size = 24;
    r.firstChar = r.lastChar = 65;
    r.maxColumns = 1;
    r.cellWidth = r.cellHeight = 8192;
    EXPECT_EQ(gui::GenFontPeakBytes(r), uint64_t(512) << 20); // at the budget: made
    r.cellWidth = r.cellHeight = 16384;
    EXPECT_EQ(gui::GenFontPeakBytes(r), uint64_t(2048) << 20);
    // The glyphs are rendered at their size: up to twice as wide as high, with a copy.
    r.size = -4096;
    r.cellWidth = r.cellHeight = 1;
    EXPECT_EQ(gui::GenFontPeakBytes(r) >> 20, 64u);

    krelDestroy();
    StartEngine(0); // with the log
    EXPECT_EQ(krelGenFont(24, "Arial", 16384, 16384, 65, 65, 1, 0, 0), nullptr);
    EXPECT_EQ(krelGenFont(24, "Arial", 4096, 4096, 65, 72, 4, 0, 0), nullptr);
    EXPECT_EQ(TextureCount(), 0u);
    const std::vector<std::string> log = LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "krelGenFont: refused, the font would take about 2048 MiB (at most 512 "
                        "MiB)"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "krelGenFont: refused, the font would take about 1024 MiB (at most 512 "
                        "MiB)"),
              log.end());
}

TEST_F(Fonts, LoadFontReadsMetricsFiles) {
    // Header, widths, and bytes after them that are ignored.
    Bytes good = Metrics(65, 67, 2, 2, {100, 50, 25});
    good.push_back(0xEE);
    const std::string goodPath = WriteFile("good.metrics", good);
    PFont f = krelLoadFont(goodPath.c_str(), nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Texture, nullptr);
    EXPECT_EQ(f->FirstChar, 65);
    EXPECT_EQ(f->LastChar, 67);
    EXPECT_EQ(f->Columns, 2);
    EXPECT_EQ(f->Rows, 2);
    EXPECT_FLOAT_EQ(f->CellWidth, 0.5f);
    EXPECT_FLOAT_EQ(f->CellHeight, 0.5f);
    ASSERT_EQ(f->WidthCount, 3);
    EXPECT_EQ(Bytes(f->Widths, f->Widths + 3), (Bytes{100, 50, 25}));
    krelFreeFont(f);

    // No widths: a monospaced font.
    const std::string mono = WriteFile("mono.metrics", Metrics(32, 127, 16, 6, {}));
    f = krelLoadFont(mono.c_str(), nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->WidthCount, 0);
    EXPECT_EQ(f->Widths, nullptr);
    krelFreeFont(f);

    // With an atlas image: a texture of the table, deleted again by krelFreeFont.
    const Bytes white(8 * 4 * 4, 255);
    const std::string image = WriteFile("atlas.tga", Tga(8, 4, white));
    f = krelLoadFont(goodPath.c_str(), image.c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->Texture, nullptr);
    EXPECT_EQ(f->Texture->Width, 8u);
    EXPECT_EQ(TextureCount(), 1u);
    krelFreeFont(f);
    EXPECT_EQ(TextureCount(), 0u);
    krelFreeFont(nullptr);

    // An image that cannot be read leaves a font without texture.
    f = krelLoadFont(goodPath.c_str(), ScratchPath("missing.tga").c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Texture, nullptr);
    krelFreeFont(f);
}

TEST_F(Fonts, LoadFontRefusesFilesItCannotUse) {
    const Bytes full = Metrics(65, 67, 2, 2, {100, 50, 25});
    struct Row {
        const char* why;
        Bytes bytes;
    } rows[] = {
        {"empty", {}},
        {"shorter than the header", Bytes(full.begin(), full.begin() + 9)},
        {"widths cut short", Bytes(full.begin(), full.end() - 1)},
        {"no columns", Metrics(65, 67, 0, 2, {1, 2, 3})},
        {"no rows", Metrics(65, 67, 2, 0, {1, 2, 3})},
    };
    const std::string image = WriteFile("white.tga", Tga(4, 4, Bytes(64, 255)));
    for (const Row& r : rows) {
        const std::string path = WriteFile("refused.metrics", r.bytes);
        EXPECT_EQ(krelLoadFont(path.c_str(), image.c_str()), nullptr) << r.why;
        EXPECT_EQ(TextureCount(), 0u) << r.why << ": the atlas was left behind";
    }
    EXPECT_EQ(krelLoadFont(ScratchPath("no_such.metrics").c_str(), nullptr), nullptr);
    EXPECT_EQ(krelLoadFont(ScratchPath("").c_str(), nullptr), nullptr); // a directory
    EXPECT_EQ(krelLoadFont(nullptr, nullptr), nullptr);
}
