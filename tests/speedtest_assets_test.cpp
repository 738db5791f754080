// The speed test's pack as the build writes it: both images load the way the demo loads them,
// the smoke frames are soft puffs that an alpha threshold thins out gradually, and the slider
// strip has the halves that the slider's drawing expects.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace krel::testing;

namespace {

class SpeedTestPack : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock();
        ASSERT_NE(krelInit(optNoLog, nullptr, 0, 0, 64, 64, "speed test pack", 0), 0u);
        pack_ = krelOpenPack(KREL_SPEEDTEST_PACK);
        ASSERT_NE(pack_, nullptr) << KREL_SPEEDTEST_PACK;
    }
    void TearDown() override {
        krelClosePack(pack_);
        krelDestroy();
    }

    // Loads a chunk as the demo does and returns the alpha of its texels, row 0 at the bottom.
    std::vector<uint8_t> LoadAlpha(const char* name, TTextureFilter filter, TTextureMode mode,
                                   uint32_t width, uint32_t height) {
        PTexture t = krelReadTextureChunk(pack_, name, filter, mode, 1);
        EXPECT_NE(t, nullptr) << name;
        if (!t) return {};
        EXPECT_EQ(t->Width, width) << name;
        EXPECT_EQ(t->Height, height) << name;
        EXPECT_EQ(t->Alpha, 1) << name;
        int w = 0, h = 0;
        const std::vector<uint8_t> rgba = ReadTextureLevel(t, 0, w, h);
        EXPECT_EQ(w, int(width));
        EXPECT_EQ(h, int(height));
        if (w != int(width) || h != int(height)) return {};
        std::vector<uint8_t> alpha(rgba.size() / 4);
        for (size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = rgba[i * 4 + 3];
        return alpha;
    }

    PPackFile pack_ = nullptr;
};

TEST_F(SpeedTestPack, SmokeSheetHoldsEightDifferentSoftPuffs) {
    constexpr int kFrame = 128, kFrames = 8, kWidth = kFrame * kFrames;
    const std::vector<uint8_t> alpha =
        LoadAlpha("smoke2.tga", tfLinear, tmModulate, kWidth, kFrame);
    ASSERT_FALSE(alpha.empty());
    const auto at = [&](int frame, int x, int y) {
        return alpha[size_t(y) * kWidth + frame * kFrame + x];
    };

    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < kFrames; ++f) {
        SCOPED_TRACE(f);
        std::vector<uint8_t> cell;
        int border = 0, visible = 0, dense = 0;
        for (int y = 0; y < kFrame; ++y) {
            for (int x = 0; x < kFrame; ++x) {
                const uint8_t a = at(f, x, y);
                cell.push_back(a);
                // At the engine's start-up threshold (0.01) the quad's edge must not show.
                const bool edge = x < 2 || y < 2 || x >= kFrame - 2 || y >= kFrame - 2;
                if (edge && a > 2) ++border;
                if (a > 2) ++visible;
                if (a > 217) ++dense; // passes a threshold of 0.85
            }
        }
        EXPECT_EQ(border, 0) << "texels of the cell's border that pass the alpha test";
        // A puff of some size, with a dense core and a soft rim that a rising threshold cuts.
        EXPECT_GT(visible, kFrame * kFrame / 5);
        EXPECT_GT(dense, 0);
        EXPECT_LT(dense * 2, visible);
        for (const auto& earlier : frames)
            EXPECT_NE(cell, earlier) << "two frames alike";
        frames.push_back(std::move(cell));
    }
}

TEST_F(SpeedTestPack, SliderStripIsAFrameWithAWindowOverAnOpaqueBar) {
    constexpr int kWidth = 256, kHeight = 32, kHalf = kWidth / 2, kMiddle = kHeight / 2;
    const std::vector<uint8_t> alpha =
        LoadAlpha("Slider.tga", tfNearest, tmReplace, kWidth, kHeight);
    ASSERT_FALSE(alpha.empty());
    const auto at = [&](int x, int y) { return alpha[size_t(y) * kWidth + x]; };

    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            SCOPED_TRACE(::testing::Message() << "texel " << x << ", " << y);
            // The slider's own alpha test follows the threshold it sets: no texel in between.
            if (x < kHalf)
                ASSERT_TRUE(at(x, y) == 0 || at(x, y) == 255) << int(at(x, y));
            else
                ASSERT_EQ(at(x, y), 255) << "the bar is opaque";
        }
    }
    // The window spans the track of a slider whose track is 85 % of its width (from 7.5 % to
    // 92.5 % of the left half), the frame closes it on every side.
    for (int x = 10; x < 118; ++x)
        EXPECT_EQ(at(x, kMiddle), 0) << "window at " << x;
    for (int x : {3, 8, 119, 124})
        EXPECT_EQ(at(x, kMiddle), 255) << "frame at " << x;
    for (int y : {3, 28})
        EXPECT_EQ(at(kHalf / 2, y), 255) << "frame at row " << y;
}

} // namespace
