// Plays the getting-started guide's game, Rock Dodger, as built by guide_test.sh from the
// installed guide (the program's path in KREL_GUIDE_GAME), in the virtual X server: the ship
// and the score show, the arrow keys move the ship, a rock ends the game (every fourth one
// falls straight at the ship), "Play again" starts a new one, and Escape ends the program with
// status 0.
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (None, Bool) that clash with its names.
#include "program_driver.h"

#include <cstdlib>

namespace {

using krel::testing::Blue;
using krel::testing::Green;
using krel::testing::Red;
using krel::testing::Shot;

// The game's window: 800 x 600 pixels for the 4 x 3 world, 200 pixels a unit.
constexpr int kWidth = 800, kHeight = 600, kUnit = 200;

// The middle of the ship (light blue) in its row, -1 when it is not shown.
int ShipX(const Shot& s) {
    const int y = int(2.75 * kUnit);
    long sum = 0, count = 0;
    for (int x = 0; x < kWidth; ++x) {
        const uint32_t c = s.At(x, y);
        if (Blue(c) > 200 && Red(c) < 120 && Green(c) > 140) sum += x, ++count;
    }
    return count > 20 ? int(sum / count) : -1;
}

// Pixels of the red "Game over" in its band (y 1.1 to 1.55, across the middle).
int GameOverPixels(const Shot& s) {
    int count = 0;
    for (int y = int(1.1 * kUnit); y < int(1.55 * kUnit); y += 2)
        for (int x = kUnit; x < 3 * kUnit; x += 2) {
            const uint32_t c = s.At(x, y);
            count += Red(c) > 200 && Green(c) < 120 && Blue(c) < 120;
        }
    return count;
}

// White pixels of "Score ..." at the top left.
int ScorePixels(const Shot& s) {
    int count = 0;
    for (int y = 0; y < kUnit / 2; ++y)
        for (int x = 0; x < kUnit; ++x) {
            const uint32_t c = s.At(x, y);
            count += Red(c) > 200 && Green(c) > 200 && Blue(c) > 200;
        }
    return count;
}

class Guide : public krel::testing::ProgramTest {};

TEST_F(Guide, RockDodgerPlaysEndsAndStartsAgain) {
    const char* game = std::getenv("KREL_GUIDE_GAME");
    ASSERT_NE(game, nullptr) << "KREL_GUIDE_GAME names no game (run through guide_test.sh)";
    ASSERT_NO_FATAL_FAILURE(Start(game, "Rock Dodger", kWidth, kHeight));
    ASSERT_TRUE(WaitFor([](const Shot& s) {
        return std::abs(ShipX(s) - 2 * kUnit) < 4 && ScorePixels(s) > 50;
    })) << "no ship in the middle, or no score";

    Xdotool("keydown Right");
    const bool moved = WaitFor([](const Shot& s) { return ShipX(s) > 3 * kUnit; });
    Xdotool("keyup Right");
    ASSERT_TRUE(moved) << "the ship did not move right";

    // Standing still, the ship is hit within a few rocks: it bursts and "Game over" shows.
    ASSERT_TRUE(WaitFor([](const Shot& s) { return ShipX(s) < 0 && GameOverPixels(s) > 100; }, 60))
        << "the game did not end";

    // "Play again" (caption centred in (1.4, 1.6) to (2.6, 2.0)) brings the ship back to the
    // middle and takes "Game over" away.
    ClickAt(2 * kUnit, int(1.8 * kUnit));
    EXPECT_TRUE(WaitFor([](const Shot& s) {
        return std::abs(ShipX(s) - 2 * kUnit) < 4 && GameOverPixels(s) == 0;
    })) << "Play again did not start a new game";

    Xdotool("key Escape");
    ExpectCleanEnd(false);
}

} // namespace
