// The GUI's mouse handling and the engine cursor. Buttons, check boxes and sliders react to real
// pointer events (xdotool in the virtual X server); layer ranges, callbacks that change the
// widget lists and the cursor's animation use injected messages and the test clock.
#include "gui_scene.h"

#include "engine/gui/widgets.h"
#include "engine/input/input.h"

#include <string>
#include <tuple>
#include <vector>

using namespace krel;
using namespace krel::testing;
using namespace gui_scene;

namespace {

constexpr int kPixelsPerUnit = 100; // 400 x 300 window, 4 x 3 world

// Two presses at one place within this many milliseconds make a double click (the window
// system's setting, shortened for this program so the tests need not wait long between clicks).
constexpr int kDoubleClickMs = 200;
const bool kDoubleClickTimeSet =
    setenv("SDL_MOUSE_DOUBLE_CLICK_TIME", std::to_string(kDoubleClickMs).c_str(), 1) == 0;

// What the callbacks saw, in order: "b:<change>" per button (by tag), "s<value>", "c<change>".
std::vector<std::string> g_events;
template <int Tag>
void OnButton(TButtonChanges change) {
    static const char* const kNames[] = {"enable", "disable", "down", "up"};
    g_events.push_back(std::to_string(Tag) + ":" + (change < 4 ? kNames[change] : "?"));
}
void OnSlider(uint8_t value) {
    g_events.push_back("s" + std::to_string(value));
}
TCursorSprite g_cursorSeen{};
void OnCursor(PCursorSprite cursor) {
    static const char* const kNames[] = {"down", "up", "dclick", "move"};
    g_cursorSeen = *cursor;
    g_events.push_back(std::string("c:") +
                       (cursor->LastChange < 4 ? kNames[cursor->LastChange] : "?"));
}

// Events of one kind ("1:", "s", "c:") in order.
std::vector<std::string> Only(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : g_events)
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

class Mouse : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        window = StartEngine(optNoLog, nullptr, 400, 300);
        krelSetClearColor(0, 0, 0);
    }
    void TearDown() override {
        krelDestroy();
        UseRealClock();
        // The cursor outlives the engine; the next test starts without it.
        PCursorSprite c = krelEnableCursor(nullptr, 0, 0);
        c->Enabled = 0;
        c->OnChange = nullptr;
        c->UseEffects = 0;
    }

    // Moves the real pointer to a client pixel and waits until the engine has seen it there.
    bool MoveTo(int x, int y) {
        if (!Xdo("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
                 std::to_string(y)))
            return false;
        return PumpUntil([&] {
            const TInputs& in = *krelGetInputs();
            return in.MouseX == x && in.MouseY == y;
        });
    }
    // Presses or releases the left button and waits until the engine has seen it.
    bool Button(bool down) {
        if (!Xdo(down ? "mousedown 1" : "mouseup 1")) return false;
        return PumpUntil([&] { return krelGetInputs()->MouseLeft == (down ? 1 : 0); });
    }
    // Lets any further messages arrive (for checks that nothing else happens).
    void Drain() {
        PumpUntil([] { return false; }, 150);
    }
    // Waits until the next press cannot be the second press of a double click.
    void NoDoubleClick() {
        PumpUntil([] { return false; }, kDoubleClickMs + 100);
    }

    // Injected mouse messages at a world point.
    void Inject(uint32_t msg, float wx, float wy, int32_t keys = 0) {
        const int x = int(wx * kPixelsPerUnit), y = int(wy * kPixelsPerUnit);
        Deliver(msg, keys, int32_t(uint32_t(x) | uint32_t(y) << 16));
    }

    uint32_t window = 0;
};

#define NEED_POINTER()                                                                             \
    if (!HaveXdotool()) GTEST_SKIP() << "xdotool and an X display are needed"

} // namespace

TEST_F(Mouse, PushButtonFollowsTheRealPointer) {
    NEED_POINTER();
    // x 1..2, y 1..1.5 in world units: pixels 100..200, 100..150.
    PButtonSprite b = krelAddButtonSprite(1, 1, nullptr, nullptr, 0.2f, 0.2f, 0);
    b->ButtonHeight = 0.5f;
    b->OnChange = OnButton<1>;
    ASSERT_TRUE(MoveTo(50, 50));
    ASSERT_TRUE(MoveTo(150, 125));
    EXPECT_EQ(b->State, bsEnabled);
    ASSERT_TRUE(MoveTo(160, 130)); // moving over it sends nothing more
    ASSERT_TRUE(Button(true));
    EXPECT_EQ(b->State, bsDown);
    ASSERT_TRUE(Button(false));
    EXPECT_EQ(b->State, bsEnabled); // released over it: hot
    ASSERT_TRUE(MoveTo(250, 125));
    EXPECT_EQ(b->State, bsNormal);

    // Pressed, then left: back to normal at once, and the release outside sends nothing.
    ASSERT_TRUE(MoveTo(150, 125));
    NoDoubleClick();
    ASSERT_TRUE(Button(true));
    ASSERT_TRUE(MoveTo(150, 160));
    EXPECT_EQ(b->State, bsNormal);
    ASSERT_TRUE(Button(false));
    Drain();
    EXPECT_EQ(Only("1:"), (std::vector<std::string>{"1:enable", "1:down", "1:up", "1:disable",
                                                    "1:enable", "1:down", "1:disable"}));

    // A double click presses and releases once; the second press reaches only the cursor.
    g_events.clear();
    krelEnableCursor(nullptr, 0.1f, 0.1f)->OnChange = OnCursor;
    ASSERT_TRUE(MoveTo(150, 125));
    NoDoubleClick();
    ASSERT_TRUE(Xdo("click --repeat 2 --delay 40 1"));
    ASSERT_TRUE(PumpUntil([] { return Only("c:").size() >= 5; }));
    Drain();
    EXPECT_EQ(Only("1:"), (std::vector<std::string>{"1:enable", "1:down", "1:up"}));
    EXPECT_EQ(Only("c:"),
              (std::vector<std::string>{"c:move", "c:down", "c:up", "c:dclick", "c:up"}));
    EXPECT_EQ(b->State, bsEnabled);
}

TEST_F(Mouse, LeavingTheWindowMovesNothingUnlessAButtonHeldOverItCapturesThePointer) {
    NEED_POINTER();
    // Away from the screen's edges, so that the pointer can be left of and above it too.
    window = krelInit(optNoLog, nullptr, 200, 150, 400, 300, "KestrelLib test", 10);
    Settle();
    Frame().running = true;
    // A button in the window's lower right corner, which the pointer never crosses.
    PButtonSprite corner = krelAddButtonSprite(3.8f, 2.8f, nullptr, nullptr, 0.2f, 0.2f, 0);
    corner->ButtonHeight = 0.2f;
    corner->OnChange = OnButton<2>;
    PCursorSprite cursor = krelEnableCursor(nullptr, 0.1f, 0.1f);
    const TInputs& in = *krelGetInputs();

    // Out past the lower right corner (screen pixels): no move, nothing hot.
    ASSERT_TRUE(MoveTo(300, 200));
    ASSERT_TRUE(Xdo("mousemove 800 600"));
    Drain();
    EXPECT_EQ(in.MouseX, 300);
    EXPECT_EQ(in.MouseY, 200);
    EXPECT_FLOAT_EQ(cursor->X, 3.0f);
    EXPECT_EQ(corner->State, bsNormal);

    // Pressed over the window and dragged out: the pointer's real position, outside the client
    // area, as signed 16-bit values; released there, where the button goes up.
    ASSERT_TRUE(MoveTo(300, 200));
    ASSERT_TRUE(Button(true));
    for (const auto& [screenX, screenY, x, y] :
         {std::tuple{650, 130, 450, -20}, std::tuple{170, 500, -30, 350}}) {
        ASSERT_TRUE(Xdo("mousemove " + std::to_string(screenX) + " " + std::to_string(screenY)));
        EXPECT_TRUE(PumpUntil([&] { return int16_t(in.MouseX) == x && int16_t(in.MouseY) == y; }))
            << x << "," << y << ": " << int16_t(in.MouseX) << "," << int16_t(in.MouseY);
        EXPECT_FLOAT_EQ(cursor->X, float(x) / kPixelsPerUnit);
        EXPECT_FLOAT_EQ(cursor->Y, float(y) / kPixelsPerUnit);
    }
    ASSERT_TRUE(Button(false));
    EXPECT_EQ(int16_t(in.MouseX), -30);

    // Free again: moves outside move nothing.
    ASSERT_TRUE(Xdo("mousemove 900 100"));
    Drain();
    EXPECT_EQ(int16_t(in.MouseX), -30);
    EXPECT_EQ(in.MouseY, 350);
    EXPECT_EQ(corner->State, bsNormal);
    EXPECT_EQ(Only("2:"), std::vector<std::string>{});
}

TEST_F(Mouse, CheckBoxTogglesAndTakesItsCaptionIn) {
    NEED_POINTER();
    PFont font = ColourFont('A', 4, 1, {kRed, kGreen, kBlue, kYellow}, {});
    // The box: x 1..1.5, y 2..2.5; its caption "AC" one unit wide: x 1.5..2.5.
    PButtonSprite box = krelAddButtonSprite(1, 2, "AC", font, 0.5f, 0.25f, 0);
    box->ButtonType = btCheckBox;
    box->ButtonWidth = 0.5f;
    box->ButtonHeight = 0.5f;
    box->OnChange = OnButton<2>;
    ASSERT_FLOAT_EQ(box->TextWidth, 1);

    ASSERT_TRUE(MoveTo(50, 225));
    ASSERT_TRUE(MoveTo(220, 225)); // over the caption: hot
    EXPECT_EQ(box->State, bsEnabled);
    for (TButtonState expected : {bsDown, bsEnabled}) { // pressed on the caption: toggles
        NoDoubleClick();
        ASSERT_TRUE(Button(true));
        EXPECT_EQ(box->State, expected);
        ASSERT_TRUE(Button(false));
        EXPECT_EQ(box->State, expected); // the release changes nothing
    }
    ASSERT_TRUE(MoveTo(300, 225));
    EXPECT_EQ(box->State, bsNormal);
    // Checked, it stays checked when the pointer leaves.
    ASSERT_TRUE(MoveTo(120, 225));
    NoDoubleClick();
    ASSERT_TRUE(Button(true));
    ASSERT_TRUE(Button(false));
    ASSERT_TRUE(MoveTo(300, 225));
    Drain();
    EXPECT_EQ(box->State, bsDown);
    EXPECT_EQ(Only("2:"), (std::vector<std::string>{"2:enable", "2:down", "2:down", "2:disable",
                                                    "2:enable", "2:down"}));
    krelFreeFont(font);
}

TEST_F(Mouse, SliderFollowsADragInsideItsRectangle) {
    NEED_POINTER();
    // x 0.5..3.5, y 2.5..2.8; track 90 %: 0.65..3.35.
    PSliderSprite s = krelAddSliderSprite(0.5f, 2.5f, 0);
    s->Width = 3;
    s->Height = 0.3f;
    s->OnChange = OnSlider;
    PSliderSprite bar = krelAddSliderSprite(0.5f, 2.5f, 0); // a progress bar does not move
    bar->SliderType = stProgress;
    bar->Value = 7;

    ASSERT_TRUE(MoveTo(200, 265)); // not pressed: nothing
    EXPECT_EQ(s->Value, 0);
    ASSERT_TRUE(Button(true));
    EXPECT_EQ(s->Value, 50); // (2.0 - 0.65) / 2.7
    ASSERT_TRUE(MoveTo(300, 265));
    EXPECT_EQ(s->Value, 87);
    ASSERT_TRUE(MoveTo(345, 265)); // past the track's end, inside the slider
    EXPECT_EQ(s->Value, 100);
    ASSERT_TRUE(MoveTo(380, 265)); // outside: it keeps the last value
    ASSERT_TRUE(MoveTo(60, 265));
    EXPECT_EQ(s->Value, 0);
    ASSERT_TRUE(MoveTo(60, 200)); // above it
    ASSERT_TRUE(MoveTo(300, 200));
    EXPECT_EQ(s->Value, 0);
    ASSERT_TRUE(Button(false));
    Drain();
    EXPECT_EQ(bar->Value, 7);
    EXPECT_EQ(Only("s"), (std::vector<std::string>{"s50", "s87", "s100", "s0"}));
}

TEST_F(Mouse, CursorSitsAtThePointerAndFollowsIt) {
    NEED_POINTER();
    ASSERT_TRUE(MoveTo(10, 10));
    // Moved without a message being handled: the cursor asks where the pointer is.
    ASSERT_TRUE(Xdo("mousemove --sync --window " + std::to_string(window) + " 123 77"));
    PCursorSprite c = krelEnableCursor(nullptr, 0.2f, 0.1f);
    EXPECT_NEAR(c->X, 1.23f, 0.011f);
    EXPECT_NEAR(c->Y, 0.77f, 0.011f);
    EXPECT_EQ(krelGetInputs()->MouseX, 10);
    EXPECT_TRUE(c->Visible);
    EXPECT_TRUE(c->Enabled);
    EXPECT_EQ(c->FramesX, 1);
    EXPECT_EQ(c->Reserved, 1);
    EXPECT_EQ(c->LastFrameTime, Ticks());

    c->OnChange = OnCursor;
    ASSERT_TRUE(MoveTo(250, 150));
    EXPECT_FLOAT_EQ(c->X, 2.5f);
    EXPECT_FLOAT_EQ(c->Y, 1.5f);
    EXPECT_EQ(g_cursorSeen.LastChange, cchMove);
    EXPECT_FLOAT_EQ(g_cursorSeen.X, 2.5f);
    // Drawn as a white quad with its top-left corner at the pointer, after the layers.
    PSpriteEx under = krelAddSpriteEx(2, 1, 3);
    under->Width = 1.5f;
    under->Height = 1;
    under->Color = krelColor(0, 0, 1, 1);
    const Image frame = RenderAndCapture();
    EXPECT_TRUE(PixelIs(frame, 260, 155, kWhite, 3, "cursor"));
    EXPECT_TRUE(PixelIs(frame, 245, 155, kBlue, 3, "cursor"));

    // Hidden: not drawn, still tracked. Disabled: neither.
    c->Visible = 0;
    ASSERT_TRUE(MoveTo(300, 150));
    EXPECT_FLOAT_EQ(c->X, 3.0f);
    EXPECT_TRUE(PixelIs(RenderAndCapture(), 310, 155, kBlue, 3, "hidden cursor"));
    c->Visible = 1;
    c->Enabled = 0;
    const size_t seen = g_events.size();
    ASSERT_TRUE(MoveTo(100, 100));
    EXPECT_FLOAT_EQ(c->X, 3.0f);
    EXPECT_EQ(g_events.size(), seen);
    EXPECT_TRUE(PixelIs(RenderAndCapture(), 310, 155, kBlue, 3, "disabled cursor"));
}

TEST_F(Mouse, CursorAnimatesOnRealTimeAlsoWhilePaused) {
    PCursorSprite c =
        krelEnableCursor(CellTexture(4, 1, {kRed, kGreen, kBlue, kYellow}), 0.5f, 0.5f);
    c->FramesX = 4;
    c->FrameDelay = 100;
    c->LastFrame = 3;
    Inject(WM_MOUSEMOVE, 1, 1);
    auto shown = [] {
        const uint32_t rgb = RenderAndCapture().At(125, 125);
        return rgb == kRed ? 0 : rgb == kGreen ? 1 : rgb == kBlue ? 2 : rgb == kYellow ? 3 : -1;
    };
    EXPECT_EQ(shown(), 0);
    std::vector<int> frames;
    for (int i = 0; i < 10; ++i) {
        if (i == 5) krelPause();
        AdvanceTicks(50);
        frames.push_back(shown());
    }
    // A step every 100 ms of real time, round and round, paused or not.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 0, 0, 1}));

    // Arming it again keeps the loop range and angle; frames per row and delay start over.
    c->Angle = 90;
    PCursorSprite again = krelEnableCursor(nullptr, 0.25f, 0.25f);
    EXPECT_EQ(again, c);
    EXPECT_EQ(c->LastFrame, 3);
    EXPECT_EQ(c->Angle, 90);
    EXPECT_EQ(c->FramesX, 1);
    EXPECT_EQ(c->FrameDelay, 0);
    EXPECT_EQ(c->Texture, nullptr);
}

TEST_F(Mouse, CursorDrawsItsEffectsBehindAndInFront) {
    // A red cursor at (1, 1), half a unit square; a green disc of radius 0.5 behind it and a
    // blue one of radius 0.1 in front, both about its centre (1.25, 1.25).
    PCursorSprite c = krelEnableCursor(CellTexture(1, 1, {kRed}), 0.5f, 0.5f);
    Inject(WM_MOUSEMOVE, 1, 1);
    PEffect behind =
        krelAddHaloEffect(32, 0.5f, krelColor(0, 1, 0, 1), krelColor(0, 1, 0, 1), krelPoint(0, 0));
    behind->Behind = 1;
    c->Effects[0] = behind;
    c->Effects[2] =
        krelAddHaloEffect(32, 0.1f, krelColor(0, 0, 1, 1), krelColor(0, 0, 1, 1), krelPoint(0, 0));
    c->UseEffects = 1;
    auto at = [](const Image& frame, float x, float y) {
        return frame.At(int(x * kPixelsPerUnit), int(y * kPixelsPerUnit));
    };
    Image frame = RenderAndCapture();
    EXPECT_EQ(at(frame, 1.25f, 1.25f), kBlue);
    EXPECT_EQ(at(frame, 1.05f, 1.05f), kRed);
    EXPECT_EQ(at(frame, 1.6f, 1.25f), kGreen);
    c->UseEffects = 0;
    frame = RenderAndCapture();
    EXPECT_EQ(at(frame, 1.25f, 1.25f), kRed);
    EXPECT_EQ(at(frame, 1.6f, 1.25f), kBlack);
}

TEST_F(Mouse, OnlyEnabledWidgetsOnTheOutPortsLayersReact) {
    PButtonSprite low = krelAddButtonSprite(1, 1, nullptr, nullptr, 1, 1, 2);
    PButtonSprite high = krelAddButtonSprite(1, 1, nullptr, nullptr, 1, 1, 3);
    PButtonSprite off = krelAddButtonSprite(1, 1, nullptr, nullptr, 1, 1, 0);
    PButtonSprite disabled = krelAddButtonSprite(1, 1, nullptr, nullptr, 1, 1, 0);
    low->OnChange = OnButton<1>;
    high->OnChange = OnButton<2>;
    off->OnChange = OnButton<3>;
    disabled->OnChange = OnButton<4>;
    off->Enabled = 0;
    disabled->State = bsDisabled;
    PSliderSprite slider = krelAddSliderSprite(1, 1, 3);
    krelSetZLevels(0, 3); // layers 0..2
    Inject(WM_MOUSEMOVE, 1.5f, 1.1f);
    Inject(WM_LBUTTONDOWN, 1.5f, 1.1f, MK_LBUTTON);
    EXPECT_EQ(g_events, (std::vector<std::string>{"1:enable", "1:down"}));
    EXPECT_EQ(slider->Value, 0);
    EXPECT_EQ(disabled->State, bsDisabled);

    // Widened to layer 3, every widget under the point reacts, not only the topmost.
    krelSetZLevels(0, 4);
    g_events.clear();
    Inject(WM_LBUTTONUP, 1.5f, 1.1f);
    Inject(WM_MOUSEMOVE, 1.5f, 1.12f, MK_LBUTTON);
    EXPECT_EQ(g_events, (std::vector<std::string>{"1:up", "2:enable"}));
    EXPECT_EQ(slider->Value, 50);
    // Edges are outside.
    Inject(WM_MOUSEMOVE, 1.0f, 1.12f);
    EXPECT_EQ(low->State, bsNormal);
}

namespace {
// Callbacks that change the lists while a handler walks them.
PButtonSprite g_victim = nullptr;
PButtonSprite g_self = nullptr;
PButtonSprite g_added = nullptr;
void DeletesOthersAndItself(TButtonChanges change) {
    OnButton<1>(change);
    krelDeleteButtonSprite(g_victim);
    krelDeleteButtonSprite(g_self);
    g_added = krelAddButtonSprite(1, 1, "new", nullptr, 1, 1, 0);
    g_added->OnChange = OnButton<3>;
}
void ClearsEverything(uint8_t value) {
    OnSlider(value);
    krelClearAllLayers();
}
} // namespace

TEST_F(Mouse, CallbacksMayDeleteAndAddWidgetsWhileTheHandlerWalks) {
    g_self = krelAddButtonSprite(1, 1, "self", nullptr, 1, 1, 0);
    g_self->OnChange = DeletesOthersAndItself;
    g_victim = krelAddButtonSprite(1, 1, "victim", nullptr, 1, 1, 0);
    g_victim->OnChange = OnButton<2>;
    Inject(WM_MOUSEMOVE, 1.5f, 1.1f);
    // The deleted button is skipped; the added one waits for the next event.
    EXPECT_EQ(g_events, (std::vector<std::string>{"1:enable"}));
    EXPECT_EQ(gui::ButtonList(), (std::vector<PButtonSprite>{g_added}));
    Inject(WM_LBUTTONDOWN, 1.5f, 1.1f, MK_LBUTTON);
    EXPECT_EQ(g_events.back(), "3:down");

    // A slider's callback that clears every layer ends the walk of the sliders after it.
    PSliderSprite first = krelAddSliderSprite(1, 1, 0);
    first->OnChange = ClearsEverything;
    krelAddSliderSprite(1, 1, 0)->OnChange = OnSlider;
    g_events.clear();
    Inject(WM_MOUSEMOVE, 1.5f, 1.1f, MK_LBUTTON);
    EXPECT_EQ(g_events, (std::vector<std::string>{"s50"}));
    EXPECT_TRUE(gui::SliderList().empty());
    EXPECT_TRUE(gui::ButtonList().empty());
}
