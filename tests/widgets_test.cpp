// Buttons and sliders drawn and read back (state images, captions, knobs, progress bars, the
// background on top), their lists, and the slider's value mapping.
#include "gui_scene.h"

#include "engine/gui/widget_rules.h"
#include "engine/gui/widgets.h"
#include "engine/sprites/layers.h"

#include <tuple>
#include <utility>

using namespace krel;
using namespace krel::testing;
using namespace gui_scene;

namespace {

class Widgets : public ::testing::Test {
protected:
    void SetUp() override {
        sprites_scene::StartScene(); // 160 x 120 pixels: 40 a world unit
    }
    void TearDown() override { sprites_scene::StopScene(); }
};

// Four cells side by side: red, green (transparent when `window`), blue, yellow.
PTexture SliderTexture(bool window) {
    Bytes px(16 * 4 * 4);
    const uint32_t colours[4] = {kRed, kGreen, kBlue, kYellow};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &px[size_t(y * 16 + x) * 4];
            const uint32_t c = colours[x / 4];
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
            p[3] = window && x / 4 == 1 ? 0 : 255;
        }
    return krelAddDirectTexture(px.data(), uint32_t(px.size()), 16, 4, 32, tfNearest, tmModulate,
                                tcqNone, window ? 1 : 0);
}

} // namespace

TEST_F(Widgets, ButtonsShowTheImageOfTheirState) {
    PButtonSprite b = krelAddButtonSprite(0.5f, 0.5f, nullptr, nullptr, 0.5f, 0.5f, 0);
    b->Texture = CellTexture(4, 1, {kRed, kGreen, kBlue, kYellow});
    b->ButtonWidth = 2;
    b->ButtonHeight = 1;
    b->StateFrames = 4;
    const uint32_t byState[4] = {kRed, kGreen, kBlue, kYellow};
    for (uint8_t state = bsNormal; state <= bsDisabled; ++state) {
        b->State = state;
        ExpectColours(
            RenderAndCapture(),
            {{0.6f, 0.6f, byState[state]}, {2.4f, 1.4f, byState[state]}, {2.6f, 1, kBlack}},
            "state image");
    }
    // The default two-image strip: normal on the left half, pressed on the right; a hot button
    // reads past the strip's end, where the texture repeats.
    b->StateFrames = 2;
    b->Texture = CellTexture(2, 1, {kRed, kGreen});
    for (auto [state, colour] : {std::pair{bsNormal, kRed}, {bsDown, kGreen}, {bsEnabled, kRed}}) {
        b->State = state;
        ExpectColours(RenderAndCapture(), {{1.5f, 1, colour}}, "two-image strip");
    }
    // A strip without images draws no image (instead of dividing by zero).
    b->StateFrames = 0;
    ExpectColours(RenderAndCapture(), {{1.5f, 1, kBlack}}, "no images");
}

TEST_F(Widgets, CaptionsAreCentredOrBesideTheBox) {
    PFont font = ColourFont('A', 4, 1, {kRed, kGreen, kBlue, kYellow}, {});
    // "AC" is one unit wide at half-unit glyphs.
    PButtonSprite push = krelAddButtonSprite(0.5f, 0.5f, "AC", font, 0.5f, 0.25f, 0);
    push->ButtonWidth = 2;
    push->ButtonHeight = 0.5f;
    EXPECT_FLOAT_EQ(push->TextWidth, 1);
    PButtonSprite box = krelAddButtonSprite(0.5f, 1.5f, "AC", font, 0.5f, 0.25f, 0);
    box->ButtonType = btCheckBox;
    box->ButtonWidth = 0.5f;
    box->ButtonHeight = 0.5f;
    // Captions are 0.25 high, centred on the button's height: y 0.625..0.875 and 1.625..1.875.
    ExpectColours(RenderAndCapture(),
                  {{0.95f, 0.75f, kBlack},
                   {1.05f, 0.75f, kRed},
                   {1.95f, 0.75f, kBlue},
                   {2.05f, 0.75f, kBlack},
                   {1.5f, 0.6f, kBlack},
                   {1.5f, 0.9f, kBlack},
                   {0.95f, 1.75f, kBlack},
                   {1.05f, 1.75f, kRed},
                   {1.95f, 1.75f, kBlue},
                   {2.05f, 1.75f, kBlack}},
                  "captions");

    // Hot and pressed buttons take the hot colour; a disabled one the caption colour.
    push->HotR = 0;
    box->ColorR = 0;
    for (auto [state, pushColour, boxColour] : {std::tuple{bsNormal, kRed, kBlack},
                                                {bsEnabled, kBlack, kRed},
                                                {bsDown, kBlack, kRed},
                                                {bsDisabled, kRed, kBlack}}) {
        push->State = box->State = state;
        ExpectColours(RenderAndCapture(), {{1.1f, 0.75f, pushColour}, {1.1f, 1.75f, boxColour}},
                      "caption colour");
    }

    // No caption: the font is not kept and nothing is measured or drawn.
    PButtonSprite bare = krelAddButtonSprite(0, 2.5f, nullptr, font, 0.5f, 0.25f, 0);
    EXPECT_EQ(bare->Font, nullptr);
    EXPECT_EQ(bare->Text, nullptr);
    EXPECT_EQ(bare->TextWidth, 0);
    // A caption without font is kept, but not measured.
    PButtonSprite unmeasured = krelAddButtonSprite(0, 2.5f, "AB", nullptr, 0.5f, 0.25f, 0);
    EXPECT_STREQ(unmeasured->Text, "AB");
    EXPECT_EQ(unmeasured->TextWidth, 0);
    krelFreeFont(font);
}

TEST_F(Widgets, SlidersDrawBackgroundKnobAndBar) {
    // Four units wide, track 50 % (x 1..3), half a unit high at y 1..1.5.
    PSliderSprite s = krelAddSliderSprite(0, 1, 0);
    s->Width = 4;
    s->Height = 0.5f;
    s->TrackPercent = 50;
    s->Value = 50;
    s->Texture = SliderTexture(false);
    // Background: the left half of the texture (red, green) across the slider. The knob: the
    // right half (blue, yellow) as wide as the track, centred on the value's place (x 2).
    ExpectColours(
        RenderAndCapture(),
        {{0.5f, 1.25f, kRed}, {1.5f, 1.25f, kBlue}, {2.5f, 1.25f, kYellow}, {3.5f, 1.25f, kGreen}},
        "knob");
    s->Value = 100;
    ExpectColours(RenderAndCapture(), {{2.5f, 1.25f, kBlue}, {3.5f, 1.25f, kYellow}},
                  "knob at 100");

    // A progress bar at 50 covers the left half of the track with s 0.5..0.75 (blue only).
    s->SliderType = stProgress;
    s->Value = 50;
    ExpectColours(
        RenderAndCapture(),
        {{0.5f, 1.25f, kRed}, {1.1f, 1.25f, kBlue}, {1.9f, 1.25f, kBlue}, {2.1f, 1.25f, kGreen}},
        "progress");
    // Turned half round about its centre, the bar grows from the right.
    s->Angle = 180;
    ExpectColours(RenderAndCapture(),
                  {{1.9f, 1.25f, kGreen}, {2.1f, 1.25f, kBlue}, {3.5f, 1.25f, kRed}}, "turned");
    s->Angle = 0;

    // The background over the bar: a frame with a transparent window shows the bar only
    // through the window.
    s->Texture = SliderTexture(true);
    s->BackgroundOnTop = 1;
    s->SliderType = stSlider;
    ExpectColours(RenderAndCapture(),
                  {{1.5f, 1.25f, kRed}, {2.5f, 1.25f, kYellow}, {3.5f, 1.25f, kBlack}},
                  "background on top");
}

TEST_F(Widgets, ListsFollowAddsDeletesAndClears) {
    const auto& buttons = gui::ButtonList();
    PButtonSprite first = krelAddButtonSprite(0, 0, "one", nullptr, 1, 1, 1);
    PButtonSprite second = krelAddButtonSprite(0, 0, nullptr, nullptr, 1, 1, 1);
    PButtonSprite third = krelAddButtonSprite(0, 0, "three", nullptr, 1, 1, 2);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(first->SpriteType, stButtonSprite);
    EXPECT_EQ(first->StateFrames, 2);
    EXPECT_FLOAT_EQ(first->ButtonHeight, 0.25f);
    EXPECT_TRUE(first->Enabled);
    // Deleting the first leaves the third, then the second.
    krelDeleteButtonSprite(first);
    EXPECT_EQ(buttons, (std::vector<PButtonSprite>{third, second}));
    krelDeleteButtonSprite(nullptr);
    krelDeleteButtonSprite(reinterpret_cast<PButtonSprite>(krelAddEasySprite(0, 0, 1)));
    EXPECT_EQ(buttons.size(), 2u);

    PSliderSprite slider = krelAddSliderSprite(1, 2, 1);
    EXPECT_EQ(slider->SpriteType, sprites::kSliderSprite);
    EXPECT_EQ(slider->TrackPercent, 90);
    EXPECT_FLOAT_EQ(slider->Width, 1);
    EXPECT_EQ(gui::SliderList().size(), 1u);
    krelDeleteSliderSprite(reinterpret_cast<PSliderSprite>(second));
    EXPECT_EQ(buttons.size(), 2u);

    // Clearing a layer takes its buttons and sliders out of the lists too.
    krelClearLayer(1);
    EXPECT_EQ(buttons, (std::vector<PButtonSprite>{third}));
    EXPECT_TRUE(gui::SliderList().empty());
    krelClearAllLayers();
    EXPECT_TRUE(buttons.empty());
}

namespace {
int g_buttonCalls = 0, g_sliderCalls = 0;
void CountButton(TButtonChanges) {
    ++g_buttonCalls;
}
void CountSlider(uint8_t) {
    ++g_sliderCalls;
}
} // namespace

TEST_F(Widgets, HiddenRecordsStillReactAndLeaveTheirListsByWhatTheyAre) {
    // A kind tag of 7 or more hides a record from drawing; it stays what it was made as.
    g_buttonCalls = g_sliderCalls = 0;
    PButtonSprite b = krelAddButtonSprite(0, 0, "hidden", nullptr, 1, 1, 0);
    b->OnChange = CountButton;
    PSliderSprite s = krelAddSliderSprite(0, 1, 0);
    s->OnChange = CountSlider;
    PTextSprite t = krelAddTextSprite("hidden", 0);
    b->SpriteType = s->SpriteType = t->SpriteType = 9;
    b->Texture = s->Texture = CellTexture(1, 1, {kRed});
    ExpectColours(RenderAndCapture(), {{0.5f, 0.1f, kBlack}, {0.5f, 1.1f, kBlack}}, "hidden");
    // The mouse handling walks the lists, whatever the tags say.
    Deliver(WM_MOUSEMOVE, 0, 20 | 4 << 16);
    Deliver(WM_LBUTTONDOWN, MK_LBUTTON, 20 | 44 << 16);
    EXPECT_EQ(b->State, bsEnabled);
    EXPECT_EQ(g_buttonCalls, 1);
    EXPECT_EQ(g_sliderCalls, 1);
    // Clearing the layer takes them off their lists and frees the copies of their texts (the
    // sanitizer build's leak check sees a copy left behind); the mouse finds nothing more.
    krelClearLayer(0);
    EXPECT_TRUE(gui::ButtonList().empty());
    EXPECT_TRUE(gui::SliderList().empty());
    Deliver(WM_MOUSEMOVE, 0, 21 | 44 << 16);
    EXPECT_EQ(g_buttonCalls + g_sliderCalls, 2);

    // The deletes go by what a record was made as: a sprite delete leaves a hidden text sprite
    // (it owns a copy of its text), the text sprite's own delete takes it.
    PTextSprite hidden = krelAddTextSprite("text", 1);
    hidden->SpriteType = 9;
    krelDeleteEasySprite(reinterpret_cast<PEasySprite>(hidden));
    EXPECT_EQ(sprites::LayerElement(1, 0), hidden);
    krelDeleteTextSprite(hidden);
    EXPECT_EQ(sprites::LayerElement(1, 0), nullptr);
}

TEST_F(Widgets, SliderValueMapping) {
    TSliderSprite s{};
    struct Case {
        float x0, width;
        uint8_t track;
        float x;
        uint8_t value;
    } cases[] = {
        {0, 1, 90, 0.05f, 0},   {0, 1, 90, 0.5f, 50}, {0, 1, 90, 0.95f, 100},
        {0, 1, 90, 0.99f, 100}, {0, 1, 90, 0.0f, 0},  {1, 1, 90, 1.275f, 25},
        {0, 2, 100, 0.25f, 12},                       // 12.5: halves go to the even neighbour
        {0, 2, 100, 0.75f, 38},                       // 37.5
        {0, 1, 0, 0.49f, 0},    {0, 1, 0, 0.5f, 100}, // a track of no length
        {0, 1, 1, 0.0f, 0},     {0, 1, 1, 1.0f, 100},
    };
    for (const Case& c : cases) {
        s.X = c.x0;
        s.Width = c.width;
        s.TrackPercent = c.track;
        EXPECT_EQ(gui::SliderValueAt(s, c.x), c.value)
            << "x " << c.x << " on a slider at " << c.x0 << ", width " << c.width << ", track "
            << int(c.track);
    }
}
