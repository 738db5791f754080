// krelfont: its command line, and a font it writes loaded by krelLoadFont and drawn like the
// font krelGenFont generates from the same arguments.
#include "gui_scene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace krel;
using namespace krel::testing;
using namespace gui_scene;
namespace fs = std::filesystem;

namespace {

// RunProgram hands back the exit status together with the captured output, so a test checks both
// from a single run. Since it starts the built executable, argument parsing and the exit code are
// covered too, not just the font code.
ProgramResult Krelfont(const std::vector<std::string>& args) {
    return RunProgram(KRELFONT_EXE, args);
}

// Largest and mean difference of two byte images of one size.
struct Difference {
    int largest = 0;
    double mean = 0;
};
// Walks the two images byte by byte, so all four channels of an RGBA image count alike. {10, 20}
// against {12, 20} gives largest 2 and mean 1. The loop stops at the shorter vector without
// reporting it, so callers have to make sure of equal sizes first.
Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Difference d;
    double sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int diff = std::abs(int(a[i]) - int(b[i]));
        d.largest = std::max(d.largest, diff);
        sum += diff;
    }
    // An empty first image gives mean 0 instead of dividing zero by zero. Two failed readbacks
    // would therefore compare as equal, so a test needs some other check that there was anything
    // to compare.
    d.mean = a.empty() ? 0 : sum / double(a.size());
    return d;
}

} // namespace

TEST(Krelfont, HelpAndCommandLineErrors) {
    const ProgramResult help = Krelfont({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage:"), std::string::npos);

    // Both paths are named in nearly all of the refused commands below, so the existence checks at
    // the end of the test also show that none of those runs wrote its outputs.
    const std::string metrics = ScratchPath("refused.metrics"), image = ScratchPath("refused.tga");
    // Several rows sit just past a limit: 4097 for the size, 65536 for the last character, 8193
    // for the cell width. The margin of 8 is half of the 16-pixel cell height, so two such margins
    // leave no room for a glyph.
    struct Case {
        const char* why;
        std::vector<std::string> args;
    } cases[] = {
        {"no arguments", {}},
        {"no outputs", {"Arial"}},
        {"no image", {"Arial", metrics}},
        {"too many", {"Arial", metrics, image, image + "2"}},
        {"image not a TGA", {"Arial", metrics, ScratchPath("refused.bmp")}},
        {"one file for both", {"Arial", image, image}},
        {"unknown option", {"--bold", "Arial", metrics, image}},
        {"option without value", {"Arial", metrics, image, "--size"}},
        {"size 0", {"-s", "0", "Arial", metrics, image}},
        {"size too large", {"-s", "4097", "Arial", metrics, image}},
        {"size not a number", {"-s", "12px", "Arial", metrics, image}},
        {"cell without height", {"-c", "32", "Arial", metrics, image}},
        {"empty cell", {"-c", "0x8", "Arial", metrics, image}},
        {"range backwards", {"-r", "90-65", "Arial", metrics, image}},
        {"range beyond 65535", {"-r", "0-65536", "Arial", metrics, image}},
        {"no columns", {"-m", "0", "Arial", metrics, image}},
        {"margin of half a cell", {"-c", "32x16", "-g", "8", "Arial", metrics, image}},
        {"atlas too wide", {"-c", "8193x8", "-r", "65-66", "Arial", metrics, image}},
    };
    for (const Case& c : cases) {
        const ProgramResult r = Krelfont(c.args);
        EXPECT_EQ(r.status, 2) << c.why << ": " << r.output;
        EXPECT_NE(r.output.find("krelfont: "), std::string::npos) << c.why;
    }
    // A file that cannot be written: exit 1, and nothing is left behind.
    const std::string missingDir = ScratchPath("no_such_dir");
    // The metrics path can be written and only the image path cannot. A program that wrote the
    // metrics first and then gave up would leave a lone metrics file, which the next checks would
    // find.
    const ProgramResult r = Krelfont({"-s", "24", "Arial", metrics, missingDir + "/font.tga"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_FALSE(fs::exists(metrics));
    EXPECT_FALSE(fs::exists(image));
    EXPECT_FALSE(fs::exists(missingDir));
}

TEST(Krelfont, WritesAFontThatLoadsAndDrawsLikeTheGeneratedOne) {
    // The speed test's font: krelGenFont(512, "Arial", 32, 32, 0, 127, 16, 2, false).
    const std::string metrics = ScratchPath("arial.metrics"), image = ScratchPath("arial.tga");
    // No options are given, so the program's defaults have to equal the arguments passed to
    // krelGenFont below. Changing either side alone breaks the comparison.
    const ProgramResult made = Krelfont({"Arial", metrics, image});
    ASSERT_EQ(made.status, 0) << made.output;
    // Characters 0 to 127 in 16 columns make 8 rows; with 32 x 32 cells that is 16 * 32 = 512 by 8
    // * 32 = 256.
    EXPECT_NE(made.output.find("atlas 512 x 256"), std::string::npos) << made.output;
    // The second run writes over the files of the first, so it covers replacing existing outputs
    // as well as staying silent. The fonts loaded below come from this run.
    EXPECT_EQ(Krelfont({"-q", "Arial", metrics, image}).output, "");
    // Only the two files: no temporary file stays beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(image).parent_path()),
                            fs::directory_iterator()),
              2);

    StartEngine(optNoLog, nullptr, 320, 240);
    krelSetClearColor(0, 0, 0);
    PFont generated = krelGenFont(512, "Arial", 32, 32, 0, 127, 16, 2, 0);
    PFont loaded = krelLoadFont(metrics.c_str(), image.c_str());
    ASSERT_NE(generated, nullptr);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->Texture, nullptr);
    EXPECT_EQ(loaded->FirstChar, generated->FirstChar);
    EXPECT_EQ(loaded->LastChar, generated->LastChar);
    EXPECT_EQ(loaded->Columns, generated->Columns);
    EXPECT_EQ(loaded->Rows, generated->Rows);
    // This must stop the test on a mismatch, because the std::equal below reads WidthCount entries
    // from both arrays.
    ASSERT_EQ(loaded->WidthCount, generated->WidthCount);
    EXPECT_TRUE(std::equal(loaded->Widths, loaded->Widths + loaded->WidthCount, generated->Widths));

    // The atlases agree up to the loaded one's S3TC (DXT3) storage: 4-colour blocks and 4-bit
    // alpha.
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const std::vector<uint8_t> a = ReadTextureLevel(generated->Texture, 0, w1, h1);
    const std::vector<uint8_t> b = ReadTextureLevel(loaded->Texture, 0, w2, h2);
    // Compare ignores bytes past the shorter image, so the sizes have to match before its result
    // means anything.
    ASSERT_EQ(w1, w2);
    ASSERT_EQ(h1, h2);
    const Difference atlas = Compare(a, b);
    // The two limits catch different faults: the mean shows a shift or a wrong glyph spread over
    // the atlas, while the largest difference bounds what a single badly approximated block may
    // do.
    EXPECT_LT(atlas.mean, 2.0);
    EXPECT_LE(atlas.largest, 64);

    // The same text with either font: the same pixels, within the storage's error.
    const char kText[] = "Kestrel 0.8.1 | Wq@";
    // A height of 0.4 units at 80 pixels per unit is 32 rows, which is the loop count below. The
    // two lines lie exactly one unit, or 80 whole pixels, apart, so both fonts are sampled at the
    // same pixel positions.
    auto line = [&](PFont font, float y) {
        PTextSprite s = krelAddTextSprite(kText, 0);
        s->Font = font;
        s->X = 0.1f;
        s->Y = y;
        s->CharWidth = 0.3f;
        s->CharHeight = 0.4f;
    };
    line(generated, 0.5f);
    line(loaded, 1.5f);
    const Image frame = RenderAndCapture();
    std::vector<uint8_t> top, bottom;
    for (int y = 0; y < 32; ++y) { // 80 pixels per unit: rows 40..72 and 120..152
        const auto* r1 = &frame.rgba[size_t(40 + y) * size_t(frame.width) * 4];
        const auto* r2 = &frame.rgba[size_t(120 + y) * size_t(frame.width) * 4];
        top.insert(top.end(), r1, r1 + size_t(frame.width) * 4);
        bottom.insert(bottom.end(), r2, r2 + size_t(frame.width) * 4);
    }
    const auto lit = std::count_if(top.begin(), top.end(), [](uint8_t v) { return v > 128; });
    EXPECT_GT(lit, 1000) << "the text is drawn";
    const Difference text = Compare(top, bottom);
    EXPECT_LT(text.mean, 2.0);
    EXPECT_LE(text.largest, 64);
    // Repeats the two limits above so that a picture is saved only for a failure; change them
    // together.
    if (text.mean >= 2.0 || text.largest > 64) SavePng("krelfont_text.png", frame);

    // The fonts are released while the engine that holds their textures is still up, so
    // krelDestroy has to come after both calls.
    krelFreeFont(loaded);
    krelFreeFont(generated);
    krelDestroy();
    UseRealClock();
}
