// Text sprites drawn and read back: glyph positions and advances, line ends, codes outside the
// font, spacing, centring, prefixes, blinking on the engine clock; measuring; who owns the
// text.
#include "gui_scene.h"

#include "engine/sprites/layers.h"

#include <cstring>

using namespace krel;
using namespace krel::testing;
using namespace gui_scene;

namespace {

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        sprites_scene::StartScene(); // 160 x 120 pixels: 40 a world unit
        // Codes 'A'..'D' in one row: red, green, blue, yellow; 'B' half as wide as the others.
        font = ColourFont('A', 4, 1, {kRed, kGreen, kBlue, kYellow}, {100, 50, 100, 100});
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        krelFreeFont(font); // fonts are the application's to free, before the textures go
        sprites_scene::StopScene();
    }

    // A text sprite with half-unit glyphs (20 pixels) at (x, y).
    PTextSprite Add(const char* text, float x, float y) {
        PTextSprite s = krelAddTextSprite(text, 0);
        s->Font = font;
        s->X = x;
        s->Y = y;
        s->CharWidth = 0.5f;
        s->CharHeight = 0.5f;
        return s;
    }

    PFont font = nullptr;
};

} // namespace

TEST_F(Text, GlyphsAdvanceByTheirWidthsAndLineEndsMoveThePen) {
    // Each case draws at (0.5, 0.5): 'A' covers x 0.5..1 and y 0.5..1 (red); where does 'B'
    // (green, a quarter unit wide) go?
    struct Case {
        const char* name;
        const char* text;
        float spacing, lineSpacing;
        std::initializer_list<Probe> probes;
    } cases[] = {
        {"plain", "AB", 0, 0, {{0.6f, 0.6f, kRed}, {1.1f, 0.9f, kGreen}, {1.3f, 0.75f, kBlack}}},
        {"spacing", "AB", 0.25f, 0, {{1.1f, 0.75f, kBlack}, {1.35f, 0.75f, kGreen}}},
        {"outside the font takes no space", "A~@B", 0, 0, {{1.1f, 0.75f, kGreen}}},
        {"CR LF starts the next line at X",
         "A\r\nB",
         0,
         0.25f,
         {{0.6f, 1.1f, kBlack}, {0.6f, 1.4f, kGreen}, {0.6f, 1.7f, kGreen}, {0.6f, 1.8f, kBlack}}},
        {"LF alone keeps the pen's x", "A\nB", 0, 0, {{0.6f, 1.2f, kBlack}, {1.1f, 1.2f, kGreen}}},
        {"CR alone overdraws the line", "A\rB", 0, 0, {{0.6f, 0.75f, kGreen}, {0.9f, 0.75f, kRed}}},
        {"third glyph after the narrow one", "ABC", 0, 0, {{1.3f, 0.75f, kBlue}}},
    };
    for (const Case& c : cases) {
        PTextSprite s = Add(c.text, 0.5f, 0.5f);
        s->Spacing = c.spacing;
        s->LineSpacing = c.lineSpacing;
        ExpectColours(RenderAndCapture(), c.probes, c.name);
        krelDeleteTextSprite(s);
    }
}

TEST_F(Text, CentredLinesAndPrefixes) {
    // "AC" measures 1 unit; centred on x 2 it is drawn from x 1.5.
    PTextSprite centred = Add("AC", 2, 0.5f);
    centred->Centered = 1;
    // Only the first three characters of a longer text; its copy stays whole.
    PTextSprite prefix = Add("ABCDABCDAB", 0, 2);
    prefix->Length = 3;
    ExpectColours(RenderAndCapture(),
                  {{1.45f, 0.75f, kBlack},
                   {1.55f, 0.75f, kRed},
                   {2.45f, 0.75f, kBlue},
                   {2.55f, 0.75f, kBlack},
                   {1.2f, 2.25f, kBlue},
                   {1.3f, 2.25f, kBlack}},
                  "centred");
    EXPECT_STREQ(prefix->Text, "ABCDABCDAB");

    // Colour modulates the glyphs; a sprite without text, font or atlas draws nothing.
    centred->ColorR = 0;
    PTextSprite empty = Add(nullptr, 0, 0);
    EXPECT_EQ(empty->Text, nullptr);
    EXPECT_EQ(empty->Length, 0);
    PTextSprite noFont = Add("AAAA", 0, 0.5f);
    noFont->Font = nullptr;
    ExpectColours(RenderAndCapture(),
                  {{2.25f, 0.75f, kBlue},
                   {1.75f, 0.75f, kBlack},
                   {0.25f, 0.25f, kBlack},
                   {0.75f, 0.75f, kBlack}},
                  "nothing to draw");
    krelSetTextToSprite("D", empty);
    ExpectColours(RenderAndCapture(), {{0.25f, 0.25f, kYellow}}, "text set");
}

TEST_F(Text, MeasuringIsOneLineOfAdvancesAndSpacing) {
    PTextSprite s = Add("ABC", 0, 0);
    struct Case {
        const char* text;
        float spacing;
        float width;
    } cases[] = {
        {"ABC", 0, 1.25f},    {"ABC", 0.1f, 1.45f}, {"", 0.1f, -0.1f},
        {"A\r\nB", 0, 1.75f}, // line ends advance like codes outside a proportional font
        {"~~", 0, 1.0f},
    };
    for (const Case& c : cases) {
        s->Spacing = c.spacing;
        EXPECT_FLOAT_EQ(krelGetTextSpriteWidth(s, c.text), c.width) << '"' << c.text << '"';
    }
    // Without a text argument, the sprite's own text, whatever Length says.
    s->Spacing = 0;
    s->Length = 1;
    EXPECT_FLOAT_EQ(krelGetTextSpriteWidth(s, nullptr), 1.25f);

    // A monospaced font: every code is CharWidth wide.
    PFont mono = ColourFont(' ', 16, 6, std::vector<uint32_t>(96, kWhite), {});
    s->Font = mono;
    s->CharWidth = 1;
    s->Spacing = 0.1f;
    EXPECT_FLOAT_EQ(krelGetTextSpriteWidth(s, "abc"), 3.2f);
    // Without a font, too (instead of failing).
    s->Font = nullptr;
    EXPECT_FLOAT_EQ(krelGetTextSpriteWidth(s, "abc"), 3.2f);
    krelFreeFont(mono);
    EXPECT_EQ(krelGetTextSpriteWidth(nullptr, "abc"), 0.0f);

    // A width table shorter than the font's range (a metrics file may say so): codes past
    // its end are CharWidth wide.
    const std::string shortTable = WriteFile("short.metrics", Metrics('A', 'Z', 26, 1, {50}));
    PFont brief = krelLoadFont(shortTable.c_str(), nullptr);
    ASSERT_NE(brief, nullptr);
    s->Font = brief;
    s->CharWidth = 1;
    s->Spacing = 0;
    EXPECT_FLOAT_EQ(krelGetTextSpriteWidth(s, "AZ"), 1.5f);
    krelFreeFont(brief);

    // Setting a text measures it.
    s->Font = font;
    s->CharWidth = 0.5f;
    s->Spacing = 0;
    krelSetTextToSprite("BB", s);
    EXPECT_FLOAT_EQ(s->TextWidth, 0.5f);
    EXPECT_FLOAT_EQ(s->TextWidth, krelGetTextSpriteWidth(s, nullptr));
}

TEST_F(Text, TheEngineOwnsItsCopyAndLeavesTheApplicationsBufferAlone) {
    char original[] = "ABCD";
    PTextSprite s = Add(original, 0, 0);
    ASSERT_NE(s->Text, original);
    EXPECT_STREQ(s->Text, "ABCD");
    EXPECT_EQ(s->Length, 4);

    // Same length: the copy is reused; another length: a new copy.
    char* copy = s->Text;
    krelSetTextToSprite("DCBA", s);
    EXPECT_EQ(s->Text, copy);
    EXPECT_STREQ(copy, "DCBA");
    krelSetTextToSprite("ABCDA", s);
    EXPECT_NE(s->Text, copy);
    EXPECT_EQ(s->Length, 5);
    krelSetTextToSprite(s->Text, s); // the text handed in may be the copy itself
    EXPECT_STREQ(s->Text, "ABCDA");

    // The application's own buffer (read-only here) is drawn, never written or freed: setting
    // a text of the same length makes a new engine copy instead.
    static const char kMine[] = "CCCCC";
    s->Text = const_cast<char*>(kMine);
    ExpectColours(RenderAndCapture(), {{2.25f, 0.25f, kBlue}}, "application buffer");
    krelSetTextToSprite("DDDDD", s);
    EXPECT_NE(s->Text, kMine);
    EXPECT_STREQ(kMine, "CCCCC");
    EXPECT_STREQ(s->Text, "DDDDD");
    s->Text = const_cast<char*>(kMine);
    krelDeleteTextSprite(s); // frees the engine's copy, not kMine

    // Nil sets the empty text; the delete function takes text sprites only.
    PTextSprite t = Add("AB", 0, 0);
    krelSetTextToSprite(nullptr, t);
    EXPECT_STREQ(t->Text, "");
    EXPECT_EQ(t->Length, 0);
    PEasySprite other = krelAddEasySprite(0, 0, 0);
    krelDeleteTextSprite(reinterpret_cast<PTextSprite>(other));
    EXPECT_EQ(*other->Slot, other);

    // Clearing the layer frees every copy (the sanitizer build checks for leaks).
    Add("ABCD", 0, 1);
    krelClearLayer(0);
    EXPECT_EQ(sprites::LayerLength(0), 0u);
}

TEST_F(Text, BlinkingAlternatesOnTheEngineClockAndStopsWhilePaused) {
    PTextSprite s = Add("AAAAAAAA", 0, 0);
    s->BlinkTime = 500; // white (red glyphs) and the default blink colour, black

    RenderAndCapture(); // the first frame's clock step goes
    auto phase = [&] {
        AdvanceTicks(100);
        const uint32_t c = RenderAndCapture().At(40, 10);
        return c == kRed ? 'T' : c == kBlack ? 'B' : '?';
    };
    std::string seen;
    for (int i = 0; i < 28; ++i)
        seen += phase();
    // 100 ms steps: each colour shows for 500 ms in turn (the first phase also takes the frame
    // that started it), even though the steps divide the blink time evenly.
    ASSERT_NE(seen.find('B'), std::string::npos) << seen;
    EXPECT_EQ(seen.substr(seen.find('B'), 20), "BBBBBTTTTTBBBBBTTTTT") << seen;

    krelPause();
    const char frozen = phase();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(phase(), frozen) << "frame " << i << " while paused";
    krelPause();
    std::string after;
    for (int i = 0; i < 11; ++i)
        after += phase();
    EXPECT_NE(after.find(frozen == 'T' ? 'B' : 'T'), std::string::npos) << after;

    // BlinkTime 0 freezes the counter and shows the text colour.
    s->BlinkTime = 0;
    const int32_t counter = s->BlinkCounter;
    EXPECT_EQ(phase(), 'T');
    EXPECT_EQ(s->BlinkCounter, counter);
}
