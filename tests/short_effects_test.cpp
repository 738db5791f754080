// Short effects: fades read back at their midpoint and end, user-event ticks and ends, the
// table growing by five and reusing finished records, shakes of the main view only, clearing,
// and callbacks that make or clear short effects during a pass.
#include "effects_scene.h"

#include "engine/effects/short_effects.h"
#include "engine/frame/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace krel::testing;
using namespace effects_scene;
using krel::effects::ShortEffectAt;
using krel::effects::ShortEffectCount;

namespace {

std::string g_log;
int g_ends = 0;
std::vector<uint32_t> g_tickTimes;
struct Call {
    uint32_t data;
    PShortEffect effect;
};
std::vector<Call> g_calls;

void CountEnd(uint32_t, PShortEffect) {
    ++g_ends;
}
void LogTick(uint32_t data, PShortEffect e) {
    g_tickTimes.push_back(krel::EngineTime());
    g_calls.push_back({data, e});
    g_log += 't';
}
void LogEnd(uint32_t data, PShortEffect e) {
    g_calls.push_back({data, e});
    g_log += 'E';
}

class Short : public EffectScene {
protected:
    void SetUp() override {
        EffectScene::SetUp();
        g_log.clear();
        g_ends = 0;
        g_tickTimes.clear();
        g_calls.clear();
    }
};

TEST_F(Short, AFadeBlendsItsColoursOverItsDurationAndEndsOnce) {
    PEasySprite white = krelAddEasySprite(0, 0, 0); // untextured: white
    white->Width = 4;
    white->Height = 3;
    krelMakeFadeEffect(1000, krelColor(0, 0, 0, 0), krelColor(0, 0, 0, 1), CountEnd);
    // Midway: black at alpha 0.5 over the sprites.
    EXPECT_NEAR(Red(ColourAt(StepAndCapture(500), 2, 1.5f)), 128, 3);
    // At 1000 ms the fade is complete and still running; the first pass beyond ends it after a
    // last drawing.
    EXPECT_EQ(ColourAt(StepAndCapture(500), 2, 1.5f), 0x000000u);
    EXPECT_EQ(g_ends, 0);
    EXPECT_EQ(ColourAt(StepAndCapture(1), 2, 1.5f), 0x000000u);
    EXPECT_EQ(g_ends, 1);
    EXPECT_FALSE(ShortEffectAt(0)->Active);
    EXPECT_EQ(ColourAt(StepAndCapture(100), 2, 1.5f), 0xFFFFFFu);
    EXPECT_EQ(g_ends, 1);
}

TEST_F(Short, UserEventsTickEveryPassOrPeriodAndNeverInTheirLastPass) {
    // Period 0: every pass before the sprites, once per out port drawn.
    krelMakeUserEvents(100, 0, 0, LogTick, LogEnd);
    const PShortEffect e = ShortEffectAt(0);
    const POutPort second = krelAddOutPort(80, 0, 80, 120, 0);
    ASSERT_NE(second, nullptr);
    for (int pass = 0; pass < 3; ++pass) {
        AdvanceTicks(40);
        for (uint8_t port = 0; port < 2; ++port) {
            krel::Frame().currentOutPort = port;
            krelRender();
        }
    }
    krel::Frame().currentOutPort = 0;
    EXPECT_EQ(g_log, "ttttE"); // ticks at 40 and 80 in both ports, the end at 120
    // UserData 0: the record's own address as the first argument too.
    for (const Call& c : g_calls) {
        EXPECT_EQ(c.effect, e);
        EXPECT_EQ(uintptr_t(c.data), reinterpret_cast<uintptr_t>(e));
    }

    // Period 100 with frames every 30 ms: a tick at the first frame 100 ms after the last one.
    krelDeleteOutPort(second);
    g_log.clear();
    g_tickTimes.clear();
    const uint32_t start = krel::EngineTime();
    krelMakeUserEvents(400, 100, 7, LogTick, LogEnd);
    for (int frame = 0; frame < 15; ++frame)
        Step(30);
    EXPECT_EQ(g_tickTimes, (std::vector<uint32_t>{start + 120, start + 240, start + 360}));
    EXPECT_EQ(g_log, "tttE");
    EXPECT_EQ(g_calls.back().data, 7u);
}

TEST_F(Short, TheTableGrowsByFiveAndReusesFinishedRecords) {
    EXPECT_EQ(ShortEffectCount(), 0u);
    // A fade of no duration ends in the first pass after the clock moved, once drawn at its end.
    krelMakeFadeEffect(0, krelColor(1, 0, 0, 1), krelColor(0, 0, 1, 1), CountEnd);
    for (int i = 0; i < 4; ++i)
        krelMakeUserEvents(100000, 0, 1, nullptr, nullptr);
    EXPECT_EQ(ShortEffectCount(), 5u);
    const PShortEffect fade = ShortEffectAt(0);
    EXPECT_EQ(ColourAt(StepAndCapture(0), 2, 1.5f), 0x0000FFu);
    EXPECT_EQ(g_ends, 0);
    Step(1);
    EXPECT_EQ(g_ends, 1);

    // The fade's record is free again: the next maker takes it, keeping the fields it does not
    // set from the previous use.
    krelMakeUserEvents(100000, 0, 1, nullptr, nullptr);
    EXPECT_EQ(ShortEffectCount(), 5u);
    EXPECT_EQ(fade->EffectType, setUser);
    EXPECT_TRUE(fade->Active);
    EXPECT_EQ(fade->FromColor.r, 1);
    // A sixth running effect grows the table to ten; the records in place do not move.
    std::vector<PShortEffect> before;
    for (size_t i = 0; i < 5; ++i)
        before.push_back(ShortEffectAt(i));
    krelMakeShakeEffect(100, 1, 0.1f, 0, 0);
    EXPECT_EQ(ShortEffectCount(), 10u);
    EXPECT_EQ(ShortEffectAt(5)->EffectType, setShake);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(ShortEffectAt(i), before[i]);

    krelClearShortEffects();
    EXPECT_EQ(ShortEffectCount(), 0u);
}

// The pixel column (0..159) of the middle of the white bar in a row of a frame, -1 when none.
float BarColumn(const Image& frame, int y, int from = 0, int to = 160) {
    int first = -1, last = -1;
    for (int x = from; x < to; ++x)
        if (frame.At(x, y) == 0xFFFFFF) {
            if (first < 0) first = x;
            last = x;
        }
    return first < 0 ? -1 : (first + last + 1) / 2.0f;
}

TEST_F(Short, AShakeSwingsTheMainViewWithDecayingStrengthAndComesToRest) {
    // A white bar 0.1 wide about x = 2: at rest its middle is pixel column 80.
    PEasySprite bar = krelAddEasySprite(1.95f, 0, 0);
    bar->Width = 0.1f;
    bar->Height = 3;
    krelMakeShakeEffect(1000, 2, 0.4f, 0, 0);
    const PShortEffect e = ShortEffectAt(0);
    EXPECT_FLOAT_EQ(e->Amplitude, 0.4f);
    EXPECT_EQ(e->BaseView.Right, 4);
    // Displacement of the view k * sin(k * 4 pi) * 0.4 (k the remaining part): the bar moves the
    // other way, 40 pixels per unit.
    const struct {
        uint32_t at;
        float shift;
    } samples[] = {{125, -0.35f}, {250, 0}, {375, 0.25f}, {500, 0},
                   {625, -0.15f}, {750, 0}, {875, 0.05f}, {1001, 0}};
    uint32_t now = 0;
    for (const auto& s : samples) {
        const Image frame = StepAndCapture(s.at - now);
        now = s.at;
        EXPECT_NEAR(BarColumn(frame, 60), 80 - s.shift * 40, 1.01f) << "at " << s.at << " ms";
    }
    EXPECT_FALSE(e->Active);
    EXPECT_EQ(BarColumn(StepAndCapture(100), 60), 80);
}

TEST_F(Short, AShakeMovesOnlyTheMainOutPortAndCanTakeRandomDirections) {
    PEasySprite bar = krelAddEasySprite(1.95f, 0, 0);
    bar->Width = 0.1f;
    bar->Height = 3;
    // Right half of the window, showing the whole world at 20 pixels per unit.
    ASSERT_NE(krelAddOutPort(80, 0, 80, 120, 0), nullptr);
    krelMakeShakeEffect(1000, 2, 0.4f, 0, 1);
    const PShortEffect e = ShortEffectAt(0);
    AdvanceTicks(125);
    krel::Frame().currentOutPort = 0;
    krelRender();
    krel::Frame().currentOutPort = 1;
    const Image second = RenderAndCapture();
    EXPECT_NEAR(BarColumn(second, 60, 80, 160), 80 + 40, 1.01f);
    // Direction stands while the swing is strong, and is drawn anew at a rest position.
    EXPECT_EQ(e->Direction.x, 0.4f);
    AdvanceTicks(125); // 250 ms: at rest
    krel::Frame().currentOutPort = 0;
    krelRender();
    EXPECT_NEAR(std::hypot(e->Direction.x, e->Direction.y), 0.4f, 1e-5);
    EXPECT_NE(e->Direction.x, 0.4f);
}

TEST_F(Short, ClearingStopsEverythingAndPutsAShakenViewBackAtRest) {
    PEasySprite bar = krelAddEasySprite(1.95f, 0, 0);
    bar->Width = 0.1f;
    bar->Height = 3;
    krelMakeShakeEffect(1000, 2, 0.4f, 0, 0);
    krelMakeFadeEffect(1000, krelColor(0, 0, 0, 0), krelColor(0, 0, 0, 0), CountEnd);
    EXPECT_NEAR(BarColumn(StepAndCapture(125), 60), 80 + 14, 1.01f);
    krelClearShortEffects();
    EXPECT_EQ(ShortEffectCount(), 0u);
    EXPECT_EQ(BarColumn(StepAndCapture(16), 60), 80);
    Step(2000);
    EXPECT_EQ(g_ends, 0);
}

// Callbacks that change the table during a pass.
void MakeAnother(uint32_t, PShortEffect e) {
    g_log += 'A';
    if (e->UserData == 1) {
        e->UserData = 2;
        krelMakeUserEvents(1000, 0, 'D', LogTick, nullptr);
    }
}
void ClearFromTick(uint32_t data, PShortEffect e) {
    g_log += char(data);
    krelClearShortEffects();
    g_log += char(e->UserData); // the record stays readable until the pass ends
}
void LogLetter(uint32_t data, PShortEffect) {
    g_log += char(data);
}

TEST_F(Short, CallbacksMakeEffectsForLaterPassesAndClearingStopsThePass) {
    krelMakeUserEvents(1000, 0, 1, MakeAnother, nullptr);
    Step(16);
    EXPECT_EQ(g_log, "A"); // the new one first runs in the next pass
    Step(16);
    EXPECT_EQ(g_log, "AAt");

    krelClearShortEffects();
    g_log.clear();
    krelMakeUserEvents(1000, 0, 'b', LogLetter, nullptr);
    krelMakeUserEvents(1000, 0, 'c', ClearFromTick, nullptr);
    krelMakeUserEvents(1000, 0, 'd', LogLetter, nullptr);
    Step(16);
    EXPECT_EQ(g_log, "bcc");
    EXPECT_EQ(ShortEffectCount(), 0u);
    Step(16);
    EXPECT_EQ(g_log, "bcc");
}

// Stops its own effect from its tick and makes another at once.
void StopAndMake(uint32_t, PShortEffect e) {
    e->Active = 0;
    krelMakeUserEvents(100000, 0, 'n', nullptr, nullptr);
}

TEST_F(Short, MakersTakeTheLowestFreeRecordWhicheverEndedFirst) {
    // Ten user events; records 7, 2 and 5 end in that order, the others run on.
    const uint32_t durations[10] = {0, 0, 40, 0, 0, 70, 0, 10, 0, 0};
    for (uint32_t i = 0; i < 10; ++i)
        krelMakeUserEvents(durations[i] ? durations[i] : 100000, 0, 100 + i, nullptr, CountEnd);
    for (int frame = 0; frame < 10 && g_ends < 3; ++frame)
        Step(16);
    ASSERT_EQ(g_ends, 3);
    for (uint32_t data : {200u, 201u, 202u, 203u})
        krelMakeUserEvents(100000, 0, data, nullptr, nullptr);
    EXPECT_EQ(ShortEffectAt(2)->UserData, 200u);
    EXPECT_EQ(ShortEffectAt(5)->UserData, 201u);
    EXPECT_EQ(ShortEffectAt(7)->UserData, 202u);
    EXPECT_EQ(ShortEffectCount(), 15u);
    EXPECT_EQ(ShortEffectAt(10)->UserData, 203u);

    // A callback that stops its own effect frees its record for the maker it calls next.
    ShortEffectAt(4)->OnTick = StopAndMake;
    Step(16);
    EXPECT_EQ(ShortEffectAt(4)->UserData, uint32_t('n'));
    EXPECT_TRUE(ShortEffectAt(4)->Active);
    // One the application stopped outside a callback is free once a pass has seen it.
    ShortEffectAt(3)->Active = 0;
    Step(16);
    krelMakeUserEvents(100000, 0, 300, nullptr, nullptr);
    EXPECT_EQ(ShortEffectAt(3)->UserData, 300u);
    EXPECT_EQ(ShortEffectCount(), 15u);
}

} // namespace
