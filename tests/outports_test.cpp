// Out ports: the table, scissoring, world windows, rescaling, world coordinates.
#include "harness.h"

#include "engine/frame/frame.h"

#include <GL/gl.h>
#include <cstdint>
#include <gtest/gtest.h>

#include <map>

using namespace krel::testing;

namespace {

// Fills a world rectangle with a colour in plain GL.
void FillWorld(float left, float top, float right, float bottom, float r, float g, float b) {
    glDisable(GL_ALPHA_TEST);
    glColor3f(r, g, b);
    glBegin(GL_QUADS);
    glVertex2f(left, top);
    glVertex2f(right, top);
    glVertex2f(right, bottom);
    glVertex2f(left, bottom);
    glEnd();
    glEnable(GL_ALPHA_TEST);
}

// Per out port: what its frame drew, captured before the swap.
std::map<int, Image> g_frames;
bool g_fillOversized = false;
void DrawPortColour(uint8_t port) {
    const float c[4][3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 1}};
    if (g_fillOversized)
        FillWorld(-100, -100, 100, 100, c[port][0], c[port][1], c[port][2]);
    else
        FillWorld(0, 0, 4, 3, c[port][0], c[port][1], c[port][2]);
    g_frames[port] = ReadBackBuffer();
}

class OutPorts : public ::testing::Test {
protected:
    void SetUp() override {
        g_frames.clear();
        g_fillOversized = false;
        TCallProcs procs = {nullptr, reinterpret_cast<void*>(DrawPortColour), nullptr, nullptr};
        StartEngine(optNoLog, &procs, 160, 120);
        krelSetClearColor(0, 0, 1);
    }
    void TearDown() override {
        krelDestroy();
        UseRealClock();
    }
    // One pass of the main loop: every enabled out port in index order.
    void Pass() {
        AdvanceTicks(20);
        for (uint8_t i = 0; i < 4; ++i) {
            if (!krelGetMainOutPort()[i].Enabled) continue;
            krel::Frame().currentOutPort = i;
            krelRender();
        }
    }
};

} // namespace

TEST_F(OutPorts, MainOutPortCoversTheClientAreaWithA4By3World) {
    TOutPort* main = krelGetMainOutPort();
    EXPECT_TRUE(main->Enabled);
    EXPECT_EQ(main->Width, 160);
    EXPECT_EQ(main->Height, 120);
    EXPECT_EQ(main->Left, 0.0);
    EXPECT_EQ(main->Right, 4.0);
    EXPECT_EQ(main->Bottom, 3.0);
    EXPECT_EQ(main->Top, 0.0);
    EXPECT_EQ(main->FirstLayer, 0);
    EXPECT_EQ(main->LastLayer, 3);

    float wx = -1, wy = -1;
    krelGetWorldCoord(0, 0, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, 0.0f);
    EXPECT_FLOAT_EQ(wy, 0.0f);
    krelGetWorldCoord(160, 120, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, 4.0f);
    EXPECT_FLOAT_EQ(wy, 3.0f);
    krelGetWorldCoord(40, 90, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, 1.0f);
    EXPECT_FLOAT_EQ(wy, 2.25f);
}

TEST_F(OutPorts, AddTakesTheLowestFreeEntryAndDeleteKeepsItsSettings) {
    TOutPort* table = krelGetMainOutPort();
    POutPort a = krelAddOutPort(0, 0, 10, 10, 0);
    POutPort b = krelAddOutPort(10, 0, 10, 10, 5);
    POutPort c = krelAddOutPort(20, 0, 10, 10, 0);
    EXPECT_EQ(a, &table[1]);
    EXPECT_EQ(b, &table[2]);
    EXPECT_EQ(c, &table[3]);
    EXPECT_EQ(b->FrameInterval, 5);
    EXPECT_EQ(b->FirstLayer, 0); // a never-used entry draws layer 0 only
    EXPECT_EQ(b->LastLayer, 0);
    EXPECT_EQ(b->Right, 4.0);
    EXPECT_EQ(krelAddOutPort(0, 0, 1, 1, 0), nullptr); // four are enabled
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));

    b->FirstLayer = 2;
    b->LastLayer = 5;
    b->FPS = 42;
    krelDeleteOutPort(b);
    EXPECT_FALSE(b->Enabled);
    krelDeleteOutPort(b);       // already disabled
    krelDeleteOutPort(nullptr); // ignored
    TOutPort stray{};
    stray.Enabled = 1;
    krelDeleteOutPort(&stray); // not an out port of the engine: ignored
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));

    POutPort again = krelAddOutPort(1, 2, 3, 4, 0);
    EXPECT_EQ(again, b);
    EXPECT_EQ(again->FirstLayer, 2); // layers and statistics stay from before
    EXPECT_EQ(again->LastLayer, 5);
    EXPECT_EQ(again->FPS, 42u);
    EXPECT_EQ(again->X, 1);

    krelDeleteOutPort(a);
    krelDeleteOutPort(b);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    krelDeleteOutPort(c); // one left: scissoring off
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    krelDeleteOutPort(&table[0]); // the main out port can go too
    EXPECT_FALSE(table[0].Enabled);
    EXPECT_EQ(krelAddOutPort(0, 0, 5, 5, 0), &table[0]);
}

TEST_F(OutPorts, EachOutPortDrawsIntoItsOwnRectangle) {
    TOutPort* main = krelGetMainOutPort();
    main->Width = 80; // left half
    POutPort right = krelAddOutPort(80, 0, 80, 120, 0);
    ASSERT_NE(right, nullptr);
    g_fillOversized = true; // scissoring keeps each out port inside its rectangle
    Pass();
    ASSERT_EQ(g_frames.size(), 2u);
    EXPECT_TRUE(PixelIs(g_frames[0], 40, 60, 0xFF0000, 1, "port0_left"));
    EXPECT_TRUE(PixelIs(g_frames[1], 120, 60, 0x00FF00, 1, "port1_right"));
    EXPECT_NE(g_frames[1].At(40, 60), 0x00FF00u);

    // Without scissoring the second out port's clear covers the whole window.
    krelScissorTest(0, 1);
    g_fillOversized = false;
    Pass();
    EXPECT_TRUE(PixelIs(g_frames[1], 40, 60, 0x0000FF, 1, "no_scissor_clear"));
    EXPECT_TRUE(PixelIs(g_frames[1], 120, 60, 0x00FF00, 1, "no_scissor_port1"));

    // Deleting the second leaves the main out port's viewport as the last frame set it.
    krelScissorTest(1, 0);
    krelDeleteOutPort(right);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    Pass();
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 80);
}

TEST_F(OutPorts, MainWorldWindowChangesNeedApplyWithASingleOutPort) {
    TOutPort* main = krelGetMainOutPort();
    main->Right = 8.0; // world twice as wide: the 4x3 fill covers the left half
    Pass();
    EXPECT_TRUE(PixelIs(g_frames[0], 120, 60, 0xFF0000, 1, "before_apply"));
    krelApplyMainOutPortChanges();
    Pass();
    EXPECT_TRUE(PixelIs(g_frames[0], 40, 60, 0xFF0000, 1, "after_apply_left"));
    EXPECT_TRUE(PixelIs(g_frames[0], 120, 60, 0x0000FF, 1, "after_apply_right"));

    // With several out ports the frame applies each world window itself.
    krelAddOutPort(0, 0, 1, 1, 0);
    main->Right = 4.0;
    Pass();
    EXPECT_TRUE(PixelIs(g_frames[0], 120, 60, 0xFF0000, 1, "multi_port"));
}

TEST_F(OutPorts, WorldCoordinatesUseTheOutPortDrawnLast) {
    POutPort inset = krelAddOutPort(0, 0, 40, 30, 0);
    inset->Left = 10;
    inset->Right = 20;
    Pass();
    EXPECT_EQ(krel::Frame().currentOutPort, 1);
    float wx = 0, wy = 0;
    krelGetWorldCoord(20, 15, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, 15.0f);
    EXPECT_FLOAT_EQ(wy, 1.5f);
    // An out port without a size gives its edge, not a division by zero.
    inset->Width = 0;
    krelGetWorldCoord(20, 15, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, 10.0f);
    // Extreme positions: the pixel minus the out port's position does not fit an int.
    inset->Width = 40;
    inset->X = INT32_MIN;
    inset->Y = INT32_MAX;
    krelGetWorldCoord(20, -32768, &wx, &wy);
    EXPECT_FLOAT_EQ(wx, float(10 + (20.0 + 2147483648.0) / 40 * 10));
    EXPECT_FLOAT_EQ(wy, float(0 + (-32768.0 - 2147483647.0) / 30 * 3));
}

TEST_F(OutPorts, ResizeRescalesEnabledOutPortsAndKeepsWorldWindows) {
    TOutPort* main = krelGetMainOutPort();
    Deliver(WM_SIZE, SIZE_RESTORED, 800 | (600 << 16));
    EXPECT_EQ(main->Width, 800);
    POutPort inset = krelAddOutPort(5, 3, 200, 150, 0);
    POutPort off = krelAddOutPort(10, 10, 100, 100, 0);
    krelDeleteOutPort(off);

    Deliver(WM_SIZE, SIZE_RESTORED, 400 | (300 << 16));
    EXPECT_EQ(main->Width, 400);
    EXPECT_EQ(main->Height, 300);
    EXPECT_EQ(inset->Width, 100);
    EXPECT_EQ(inset->Height, 75);
    EXPECT_EQ(inset->X, 2);     // 2.5 rounds to even
    EXPECT_EQ(inset->Y, 2);     // 1.5 rounds to even
    EXPECT_EQ(off->Width, 100); // disabled entries keep their rectangle
    EXPECT_EQ(inset->Right, 4.0);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 400);
    EXPECT_EQ(vp[3], 300);

    // A width of 0 keeps the rectangles, and the next real size scales from the last one.
    Deliver(WM_SIZE, SIZE_RESTORED, 0 | (300 << 16));
    EXPECT_EQ(main->Width, 400);
    Deliver(WM_SIZE, SIZE_RESTORED, 800 | (600 << 16));
    EXPECT_EQ(main->Width, 800);
    EXPECT_EQ(inset->Width, 200);
    Deliver(WM_SIZE, SIZE_RESTORED, 400 | (300 << 16));

    // Height 0 changes nothing; minimising deactivates; restoring activates again.
    Deliver(WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_TRUE(krel::Frame().appActive);
    Deliver(WM_SIZE, SIZE_MINIMIZED, 10 | (10 << 16));
    EXPECT_FALSE(krel::Frame().appActive);
    EXPECT_EQ(main->Width, 400);
    Deliver(WM_SIZE, SIZE_RESTORED, 400 | (300 << 16));
    EXPECT_TRUE(krel::Frame().appActive);
}
