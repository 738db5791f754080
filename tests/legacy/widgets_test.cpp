// Legacy buttons and sliders: their drawing, their states and values under the mouse (window
// messages, and a real pointer moved and clicked by xdotool in the virtual X server), the
// z-level count, and callbacks that change the widget lists.
#include "legacy_harness.h"

#include "engine/frame/frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace krel::testing;

namespace {

std::vector<int> g_changes;
void RecordChange(TButtonChanges c) {
    g_changes.push_back(c);
}
std::vector<int> g_values;
void RecordValue(uint8_t v) {
    g_values.push_back(v);
}

// Window of 160 x 120 pixels for the 4 x 3 world: 40 pixels a unit.
int Px(float world) {
    return int(world * 40);
}
int32_t At(float wx, float wy) {
    return int32_t(Px(wx) | (Px(wy) << 16));
}

class LegacyWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        g_changes.clear();
        g_values.clear();
        window_ = StartLegacy(0, nullptr, 160, 120);
    }
    void TearDown() override {
        krelDestroy();
        krelSetZLevelsCount(3);
        UseRealClock();
    }
    static void Move(float wx, float wy, bool left = false) {
        Deliver(WM_MOUSEMOVE, left ? MK_LBUTTON : 0, At(wx, wy));
    }
    static void Down(float wx, float wy) { Deliver(WM_LBUTTONDOWN, MK_LBUTTON, At(wx, wy)); }
    static void Up(float wx, float wy) { Deliver(WM_LBUTTONUP, 0, At(wx, wy)); }
    static PButtonSprite Button(float x, float y, TButtonType type = btStandart) {
        PButtonSprite b = krelAddButtonSprite(x, y);
        b->OnChange = RecordChange;
        b->ButtonType = type;
        return b;
    }
    uint32_t window_ = 0;
};

bool HaveXdotool() {
    return std::getenv("DISPLAY") && std::system("command -v xdotool >/dev/null 2>&1") == 0;
}
bool Xdo(const std::string& args) {
    return std::system(("xdotool " + args).c_str()) == 0;
}

// Pumps the window system's events until the condition holds (real time, generous limit).
template <typename F>
bool PumpUntil(F condition, int limitMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        PumpMessages();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

PButtonSprite g_doomed = nullptr;
void DeleteTheDoomedButton(TButtonChanges c) {
    RecordChange(c);
    krelDeleteButtonSprite(g_doomed);
}

} // namespace

TEST_F(LegacyWidgets, ButtonsShowTheirStatesImageAndAreWhiteWithoutTexture) {
    PButtonSprite b = krelAddButtonSprite(0, 0);
    EXPECT_FLOAT_EQ(b->Width, 1);
    EXPECT_FLOAT_EQ(b->Height, 0.25f);
    EXPECT_EQ(b->StateFrames, 2);
    EXPECT_EQ(b->State, bsNormal);
    Image frame = RenderAndCapture();
    EXPECT_EQ(frame.At(20, 5), 0xFFFFFFu);
    EXPECT_EQ(frame.At(45, 5), 0x000000u); // exactly Width x Height
    EXPECT_EQ(frame.At(20, 15), 0x000000u);
    WriteFile("legacy_strip.tga",
              TgaBytes(4, 2, [](int x, int) { return x < 2 ? 0xFF0000FFu : 0x00FF00FFu; }));
    b->Texture = krelAddTexture("legacy_strip.tga", 0, 0, tmReplace);
    std::remove("legacy_strip.tga");
    EXPECT_EQ(RenderAndCapture().At(20, 5), 0xFF0000u);
    b->State = bsDown;
    EXPECT_EQ(RenderAndCapture().At(20, 5), 0x00FF00u);
}

TEST_F(LegacyWidgets, SlidersDrawTheirBackgroundAndBarOrKnob) {
    WriteFile("legacy_slider.tga",
              TgaBytes(4, 2, [](int x, int) { return x < 2 ? 0x0000FFFFu : 0xFFFF00FFu; }));
    PSliderSprite s = krelAddSliderSprite(0, 0);
    s->Width = 4;
    s->Height = 1;
    s->TrackPercent = 50; // the track: x 1 to 3
    s->Texture = krelAddTexture("legacy_slider.tga", 0, 0, tmReplace);
    std::remove("legacy_slider.tga");
    s->SliderType = stProgress;
    s->Value = 50; // the bar over x 1 to 2
    Image frame = RenderAndCapture();
    EXPECT_EQ(frame.At(20, 20), 0x0000FFu);
    EXPECT_EQ(frame.At(60, 20), 0xFFFF00u);
    EXPECT_EQ(frame.At(100, 20), 0x0000FFu);
    s->BackgroundOnTop = 1;
    EXPECT_EQ(RenderAndCapture().At(60, 20), 0x0000FFu);
}

TEST_F(LegacyWidgets, PushButtonFollowsThePointer) {
    PButtonSprite b = Button(1, 1); // 1 x 0.25 from (1, 1)
    Move(1.5f, 1.1f);
    Down(1.5f, 1.1f);
    Up(1.5f, 1.1f);
    EXPECT_EQ(b->State, bsEnabled);
    Move(0.5f, 0.5f);
    EXPECT_EQ(b->State, bsNormal);
    // Pressed, then left: back to normal at once; releasing elsewhere sends nothing.
    Move(1.5f, 1.1f);
    Down(1.5f, 1.1f);
    Move(0.5f, 0.5f, true);
    Up(0.5f, 0.5f);
    EXPECT_EQ(g_changes, (std::vector<int>{bchEnable, bchMouseDown, bchMouseUp, bchDisable,
                                           bchEnable, bchMouseDown, bchDisable}));
    // The rectangle is open: its edge is outside.
    Move(1.0f, 1.1f);
    EXPECT_EQ(b->State, bsNormal);
    // A disabled button never changes.
    b->State = bsDisabled;
    Move(1.5f, 1.1f);
    Down(1.5f, 1.1f);
    EXPECT_EQ(b->State, bsDisabled);
}

TEST_F(LegacyWidgets, CheckBoxTogglesOnEachPressAndStaysCheckedOutside) {
    PButtonSprite c = Button(1, 1, btCheckBox);
    Move(1.5f, 1.1f);
    Down(1.5f, 1.1f);
    Up(1.5f, 1.1f);
    EXPECT_EQ(c->State, bsDown); // checked
    Move(0.5f, 0.5f);
    EXPECT_EQ(c->State, bsDown);
    Move(1.5f, 1.1f);
    Down(1.5f, 1.1f);
    EXPECT_EQ(c->State, bsEnabled); // unchecked, hot
    Move(0.5f, 0.5f);
    EXPECT_EQ(c->State, bsNormal);
    EXPECT_EQ(g_changes, (std::vector<int>{bchEnable, bchMouseDown, bchMouseDown, bchDisable}));
}

TEST_F(LegacyWidgets, SlidersMapThePointerOntoTheirTrackWhileTheButtonIsHeld) {
    PSliderSprite s = krelAddSliderSprite(0, 0.5f); // width 1, track 0.05 to 0.95
    s->OnChange = RecordValue;
    Move(0.5f, 0.6f); // button up: no drag
    EXPECT_TRUE(g_values.empty());
    const struct {
        float x;
        int value;
    } cases[] = {{0.05f, 0}, {0.5f, 50}, {0.95f, 100}, {0.975f, 100}, {0.025f, 0}, {0.275f, 25}};
    for (const auto& c : cases) {
        Down(c.x, 0.6f);
        EXPECT_EQ(s->Value, c.value) << c.x;
    }
    // Dragged out of its rectangle it keeps the last value seen inside.
    Move(0.75f, 0.6f, true);
    Move(1.5f, 0.6f, true);
    EXPECT_EQ(s->Value, 78);
    EXPECT_EQ(g_values.size(), 7u);
    // Progress bars do not follow the mouse.
    s->SliderType = stProgress;
    Down(0.5f, 0.6f);
    EXPECT_EQ(s->Value, 78);
}

TEST_F(LegacyWidgets, WidgetsAtOrAboveTheZLevelCountAreNeitherDrawnNorMoved) {
    krelSetZLevelsCount(2);
    PButtonSprite b = Button(0, 0);
    b->ZLevel = 2;
    PSliderSprite s = krelAddSliderSprite(0, 1);
    s->ZLevel = 2;
    EXPECT_EQ(RenderAndCapture().At(20, 5), 0x000000u);
    Move(0.5f, 0.1f);
    Down(0.5f, 1.1f);
    EXPECT_EQ(b->State, bsNormal);
    EXPECT_EQ(s->Value, 0);
    b->ZLevel = s->ZLevel = 1;
    EXPECT_EQ(RenderAndCapture().At(20, 5), 0xFFFFFFu);
    Move(0.5f, 0.1f);
    EXPECT_EQ(b->State, bsEnabled);
}

TEST_F(LegacyWidgets, CallbacksMayDeleteButtonsWhileTheyAreWalked) {
    PButtonSprite first = Button(0, 0);
    first->OnChange = DeleteTheDoomedButton;
    g_doomed = first; // deletes itself: the last button takes its place and is still visited
    Button(0, 0);
    PButtonSprite last = Button(0, 0);
    Move(0.5f, 0.1f);
    EXPECT_EQ(g_changes.size(), 3u);
    EXPECT_EQ(last->State, bsEnabled);
    krelClearButtonSprites();
    Move(0.6f, 0.1f);
    EXPECT_EQ(g_changes.size(), 3u);
}

TEST_F(LegacyWidgets, RealPointerMovesPressesAndDoubleClicksWithoutDoubleClickMessages) {
    if (!HaveXdotool()) GTEST_SKIP() << "xdotool and an X display are needed";
    PButtonSprite b = Button(1, 1);              // pixels 40..80 by 40..50
    PSliderSprite s = krelAddSliderSprite(1, 2); // pixels 40..80 by 80..90
    s->OnChange = RecordValue;
    const std::string w = std::to_string(window_);
    ASSERT_TRUE(Xdo("mousemove --window " + w + " 60 45"));
    ASSERT_TRUE(PumpUntil([&] { return b->State == bsEnabled; }));
    // Two quick clicks: the second press is an ordinary press again.
    ASSERT_TRUE(Xdo("click --repeat 2 --delay 30 1"));
    ASSERT_TRUE(PumpUntil([] { return g_changes.size() >= 5; }));
    EXPECT_EQ(g_changes,
              (std::vector<int>{bchEnable, bchMouseDown, bchMouseUp, bchMouseDown, bchMouseUp}));
    // Dragging the slider's knob with the button held.
    ASSERT_TRUE(Xdo("mousemove --window " + w + " 42 85 mousedown 1"));
    ASSERT_TRUE(Xdo("mousemove --window " + w + " 60 85"));
    ASSERT_TRUE(PumpUntil([&] { return s->Value == 50; }));
    ASSERT_TRUE(Xdo("mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return !krelGetInputs()->MouseLeft; }));
}
