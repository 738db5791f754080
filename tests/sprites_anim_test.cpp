// Animated sprites: the frame grid shown (the pixel colour tells the frame), the play modes
// and delays on a controlled engine clock, pause, and sprites drawn by two out ports.
#include "sprites_scene.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace krel::testing;
using namespace sprites_scene;

namespace {

// Eight cells, four across and two down, each its own colour (row by row from the top).
const std::vector<uint32_t> kCells = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                      0xFF00FF, 0x00FFFF, 0xFFFFFF, 0x808080};

class Animation : public ::testing::Test {
protected:
    void SetUp() override {
        StartScene();
        // The first frame's clock step covers the whole tick count; take it before any sprite.
        krelRender();
        cells = CellTexture(4, 2, kCells);
        ASSERT_NE(cells, nullptr);
    }
    void TearDown() override { StopScene(); }

    PAnimSprite FullScreen() {
        PAnimSprite s = krelAddAnimSprite(0, 0, 0);
        s->Width = 4;
        s->Height = 3;
        s->Texture = cells;
        s->FramesX = 4;
        s->FramesY = 2;
        return s;
    }
    // Advances the clock by `ms`, draws one frame and returns the colour in the middle.
    uint32_t Step(uint32_t ms) {
        AdvanceTicks(ms);
        return ColourAt(RenderAndCapture(), 2, 1.5f);
    }

    PTexture cells = nullptr;
};

TEST_F(Animation, FrameSelectsItsCellRowByRowFromTheTopLeft) {
    PAnimSprite s = FullScreen();
    for (uint16_t frame = 0; frame < 8; ++frame) {
        s->Frame = frame;
        EXPECT_EQ(Step(0), kCells[frame]) << "frame " << frame;
        EXPECT_EQ(s->Frame, frame); // atNone: the engine leaves it
    }
    // Drawn through the stored corners the cell is the same.
    s->Frame = 5;
    s->Angle = 180;
    krelNotifySprite(reinterpret_cast<PSpriteEx>(s));
    s->Transformed = 1;
    EXPECT_EQ(Step(0), kCells[5]);
}

struct PlayCase {
    const char* name;
    TAnimType type;
    uint16_t first, last, start;
    int32_t delay;
    std::vector<std::pair<uint32_t, uint16_t>> steps; // (ms before the frame, Frame after it)
};

TEST_F(Animation, PlayModesStepOnTheEngineClock) {
    const PlayCase cases[] = {
        {"loop forward, 100 ms, at most one step per draw",
         atLoopForward,
         2,
         5,
         2,
         100,
         {{50, 2}, {50, 3}, {99, 3}, {1, 4}, {250, 5}, {100, 2}, {100, 3}}},
        {"loop back, every draw", atLoopBack, 2, 5, 3, 0, {{0, 2}, {0, 5}, {0, 4}, {0, 3}}},
        {"one forward stops at the last frame",
         atOneForward,
         0,
         3,
         1,
         -1,
         {{0, 2}, {0, 3}, {0, 3}, {0, 3}}},
        {"one forward above the last frame wraps round to it",
         atOneForward,
         0,
         1,
         65534,
         -5,
         {{0, 65535}, {0, 0}, {0, 1}, {0, 1}}},
        {"one back stops at the first frame",
         atOneBack,
         2,
         7,
         4,
         10,
         {{10, 3}, {5, 3}, {5, 2}, {10, 2}}},
        {"none", atNone, 0, 7, 3, -1, {{0, 3}, {100, 3}}},
        {"unknown mode does nothing", TAnimType(9), 0, 7, 3, -1, {{0, 3}}},
    };
    for (const PlayCase& c : cases) {
        PAnimSprite s = FullScreen();
        s->AnimType = c.type;
        s->FirstFrame = c.first;
        s->LastFrame = c.last;
        s->Frame = c.start;
        s->FrameDelay = c.delay;
        int n = 0;
        for (const auto& [ms, expected] : c.steps) {
            const uint32_t colour = Step(ms);
            EXPECT_EQ(s->Frame, expected) << c.name << ", draw " << n;
            if (expected < 8) {
                EXPECT_EQ(colour, kCells[expected]) << c.name << ", draw " << n;
            }
            ++n;
        }
        krelDeleteAnimSprite(s);
    }
}

TEST_F(Animation, StandsStillWhilePaused) {
    PAnimSprite s = FullScreen();
    s->AnimType = atLoopForward;
    s->LastFrame = 7;
    s->FrameDelay = 100;
    Step(100);
    ASSERT_EQ(s->Frame, 1);
    krelPause();
    for (int i = 0; i < 5; ++i)
        Step(100);
    EXPECT_EQ(s->Frame, 1);
    krelPause();
    Step(50);
    EXPECT_EQ(s->Frame, 1);
    Step(50);
    EXPECT_EQ(s->Frame, 2);
}

TEST_F(Animation, EveryDrawStepsOncePerOutPort) {
    PAnimSprite everyDraw = FullScreen();
    everyDraw->AnimType = atLoopForward;
    everyDraw->LastFrame = 7;
    PAnimSprite timed = FullScreen();
    timed->AnimType = atLoopForward;
    timed->LastFrame = 7;
    timed->FrameDelay = 100;
    ASSERT_NE(krelAddOutPort(80, 0, 80, 120, 0), nullptr); // draws layer 0 as well

    AdvanceTicks(100);
    for (uint8_t port = 0; port < 2; ++port) {
        krel::Frame().currentOutPort = port;
        krelRender();
    }
    EXPECT_EQ(everyDraw->Frame, 2);
    // The engine clock advances with the main port only, so the second draw is not due.
    EXPECT_EQ(timed->Frame, 1);
}

TEST_F(Animation, WithoutTextureOrGridNothingIsDrawn) {
    PAnimSprite bare = FullScreen();
    bare->Texture = nullptr;
    bare->AnimType = atLoopForward;
    bare->LastFrame = 7;
    EXPECT_EQ(Step(0), 0x000000u);
    EXPECT_EQ(bare->Frame, 0); // nor animated

    // A grid without columns has no cell to show; the sprite still animates.
    PAnimSprite empty = FullScreen();
    empty->FramesX = 0;
    empty->AnimType = atLoopForward;
    empty->LastFrame = 7;
    EXPECT_EQ(Step(0), 0x000000u);
    EXPECT_EQ(empty->Frame, 1);
}

} // namespace
