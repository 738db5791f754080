// The gallery's examples as programs of their own in the virtual X server, each driven the way
// its user would (keys, pointer and clicks through XTest) and watched through the pixels of its
// window: it starts, draws what it shows, answers its input, and ends with status 0 when its
// window is closed (or Escape is tapped).
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (None, Bool) that clash with its names.
#include "program_driver.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using krel::testing::Shot;

// Every example's client area: 640 x 480 pixels for the 4 x 3 world, 160 pixels a unit.
constexpr int kWidth = 640, kHeight = 480, kUnit = 160;

using krel::testing::Blue;
using krel::testing::Green;
using krel::testing::Red;

// Orange to yellow, without the blue of a white flash.
bool Warm(uint32_t c) {
    return Red(c) > 150 && Green(c) > 50 && Blue(c) < 80;
}

// Pixels within `radius` of (x, y) that `match`.
int CountNear(const Shot& shot, int x, int y, int radius,
              const std::function<bool(uint32_t)>& match) {
    int count = 0;
    for (int j = std::max(0, y - radius); j < std::min(kHeight, y + radius); ++j)
        for (int i = std::max(0, x - radius); i < std::min(kWidth, x + radius); ++i)
            if ((i - x) * (i - x) + (j - y) * (j - y) < radius * radius && match(shot.At(i, j)))
                ++count;
    return count;
}

class Examples : public krel::testing::ProgramTest {
protected:
    // Starts examples/<name>, whose window is `title`.
    void Start(const std::string& name, const char* title) {
        ProgramTest::Start(std::string(EXAMPLES_DIR) + "/" + name, title, kWidth, kHeight);
    }
};

// The ship's position: the middle of its blue stripe, (-1, -1) when it is not shown.
std::pair<int, int> Ship(const Shot& shot) {
    long sumX = 0, sumY = 0, count = 0;
    for (int y = 0; y < kHeight; y += 2)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t c = shot.At(x, y);
            if (Blue(c) > 200 && Red(c) < 120 && Green(c) > 100 && Green(c) < 180)
                sumX += x, sumY += y, ++count;
        }
    if (count < 10) return {-1, -1};
    return {int(sumX / count), int(sumY / count)};
}

TEST_F(Examples, MoveSpriteSteersTheShipWithTheArrowKeysAndEndsOnEscape) {
    ASSERT_NO_FATAL_FAILURE(Start("move_sprite", "Moving a sprite"));
    // The ship starts in the middle: its stripe runs down its centre line, (2, 1.5) in world.
    ASSERT_TRUE(WaitFor([](const Shot& s) { return Ship(s).first > 0; })) << "no ship";
    const auto [x0, y0] = Ship(shot_);
    EXPECT_NEAR(x0, 2 * kUnit, 4);
    Xdotool("keydown Right");
    const bool right = WaitFor([&](const Shot& s) { return Ship(s).first > x0 + kUnit / 2; });
    Xdotool("keyup Right");
    ASSERT_TRUE(right) << "the ship did not move right";
    EXPECT_NEAR(Ship(shot_).second, y0, 4) << "it moved up or down too";
    Xdotool("keydown Up");
    const bool up = WaitFor([&](const Shot& s) { return Ship(s).second < y0 - kUnit / 2; });
    Xdotool("keyup Up");
    ASSERT_TRUE(up) << "the ship did not move up";
    // Held long enough, Left takes the ship to the window's edge and stops it there, whole (it
    // is 0.5 wide): a few frames later, the key still held, it has not gone further.
    Xdotool("keydown Left");
    const auto atEdge = [](const Shot& s) { return std::abs(Ship(s).first - kUnit / 4) <= 2; };
    const bool edge = WaitFor(atEdge);
    std::this_thread::sleep_for(300ms);
    const bool stays = WaitFor(atEdge);
    Xdotool("keyup Left");
    EXPECT_TRUE(edge && stays) << "the ship is at " << Ship(shot_).first << ", not at the edge";
    Xdotool("key Escape");
    ExpectCleanEnd(false);
}

TEST_F(Examples, SpriteSheetPlaysTheCoinsFrames) {
    ASSERT_NO_FATAL_FAILURE(Start("sprite_sheet", "Sprite sheet"));
    // The first coin spans (0.4, 0.4) to (1.2, 1.2) in world; across its middle row its width
    // changes from frame to frame as it turns. Five different widths: five frames seen.
    std::set<int> widths;
    const bool turns = WaitFor([&](const Shot& s) {
        int width = 0;
        for (int x = kUnit * 2 / 5; x < kUnit * 6 / 5; ++x)
            width += Red(s.At(x, kUnit * 4 / 5)) > 120 && Blue(s.At(x, kUnit * 4 / 5)) < 100;
        widths.insert(width / 3);
        return widths.size() >= 5;
    });
    EXPECT_TRUE(turns) << widths.size() << " widths seen";
    ExpectCleanEnd();
}

TEST_F(Examples, CollisionsPushTheBallsOutOfThePlayersWay) {
    ASSERT_NO_FATAL_FAILURE(Start("collisions", "Collisions"));
    // The first orange ball's centre is at (3.1, 1.5); the pointer goes there, the blue player
    // follows and pushes the ball right, out of its way, to the window's edge at the most.
    const int x = int(3.1 * kUnit), y = int(1.5 * kUnit);
    ASSERT_TRUE(WaitFor([&](const Shot& s) { return Warm(s.At(x, y)); })) << "no ball there";
    MoveTo(x, y);
    auto blue = [](uint32_t c) { return Blue(c) > 200 && Red(c) < 120; };
    const bool pushed = WaitFor([&](const Shot& s) {
        // The player's disc (radius 0.2, 32 pixels) holds no orange, and the ball is beside it.
        return CountNear(s, x, y, 28, blue) > 2000 && CountNear(s, x, y, 30, Warm) == 0 &&
               CountNear(s, x + 72, y, 8, Warm) > 100;
    });
    EXPECT_TRUE(pushed) << "the ball was not pushed out of the player's way";
    ExpectCleanEnd();
}

TEST_F(Examples, TextFontShowsTheTitleAndAClockThatRuns) {
    ASSERT_NO_FATAL_FAILURE(Start("text_font", "Text"));
    // The title, yellow, centred in the band y 0.3 to 0.7; the green clock at the lower right.
    auto title = [](const Shot& s) {
        int left = 0, right = 0;
        for (int y = kUnit * 3 / 10; y < kUnit * 7 / 10; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t c = s.At(x, y);
                if (Red(c) > 200 && Green(c) > 150 && Blue(c) < 100)
                    ++(x < kWidth / 2 ? left : right);
            }
        return left > 300 && right > 300;
    };
    ASSERT_TRUE(WaitFor(title)) << "no title";
    auto clockPixels = [](const Shot& s) {
        std::string pixels;
        for (int y = kHeight * 5 / 6; y < kHeight * 19 / 20; ++y)
            for (int x = kWidth * 3 / 4; x < kWidth; ++x)
                pixels += Green(s.At(x, y)) > 150 && Red(s.At(x, y)) < 200 ? '#' : '.';
        return pixels;
    };
    ASSERT_TRUE(WaitFor([&](const Shot& s) {
        return clockPixels(s).find('#') != std::string::npos;
    })) << "no clock";
    const std::string first = clockPixels(shot_);
    EXPECT_TRUE(WaitFor([&](const Shot& s) { return clockPixels(s) != first; }))
        << "the clock stands still";
    ExpectCleanEnd();
}

TEST_F(Examples, ButtonSliderButtonRecoloursAndSliderResizesTheSquare) {
    ASSERT_NO_FATAL_FAILURE(Start("button_slider", "Button and slider"));
    // The square is centred at (2, 1.1); the button spans (0.4, 2.3) to (1.6, 2.65), the
    // slider (2.2, 2.3) to (3.6, 2.65) with its track from 2.27 to 3.53.
    const int cx = 2 * kUnit, cy = int(1.1 * kUnit);
    auto red = [](uint32_t c) { return Red(c) > 200 && Green(c) < 100; };
    auto green = [](uint32_t c) { return Green(c) > 180 && Red(c) < 80; };
    ASSERT_TRUE(WaitFor([&](const Shot& s) { return red(s.At(cx, cy)); })) << "no red square";
    // At 40 % the square is 0.82 wide: a point 0.6 right of its centre lies outside it.
    EXPECT_FALSE(red(shot_.At(cx + int(0.6 * kUnit), cy)));
    ClickAt(kUnit, int(2.47 * kUnit));
    EXPECT_TRUE(WaitFor([&](const Shot& s) { return green(s.At(cx, cy)); }))
        << "the button did not recolour the square";
    ClickAt(int(3.55 * kUnit), int(2.47 * kUnit)); // past the track's end: 100 %
    EXPECT_TRUE(WaitFor([&](const Shot& s) { return green(s.At(cx + int(0.7 * kUnit), cy)); }))
        << "the slider did not grow the square to 1.6";
    ExpectCleanEnd();
}

TEST_F(Examples, ExplosionBurstsWhereTheButtonIsPressed) {
    ASSERT_NO_FATAL_FAILURE(Start("explosion", "Explosion"));
    // The fountain's blue sparks rise in the middle; around (1, 0.8) nothing is drawn until the
    // click, then the burst's yellow and orange particles fly apart from there.
    const int x = kUnit, y = int(0.8 * kUnit);
    ASSERT_TRUE(WaitFor([&](const Shot& s) {
        return CountNear(s, 2 * kUnit, int(2.5 * kUnit), 80,
                         [](uint32_t c) { return Blue(c) > 120; }) > 20;
    })) << "no fountain";
    EXPECT_EQ(CountNear(shot_, x, y, 100, Warm), 0);
    // An explosion lives 1.5 s of engine time at most. The frames that first draw it can take
    // that long where the machine is slow (a sanitizer's build): the click is repeated until
    // one is seen.
    bool seen = false;
    for (int click = 0; click < 5 && !seen; ++click) {
        ClickAt(x, y);
        seen = WaitFor([&](const Shot& s) { return CountNear(s, x, y, 100, Warm) > 50; }, 4);
    }
    EXPECT_TRUE(seen) << "no explosion at the click";
    ExpectCleanEnd();
}

} // namespace
