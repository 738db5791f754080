#include "harness.h"

#include <gtest/gtest.h>

using namespace krel::testing;

TEST(Frame, ClearsToColour) {
    UseTestClock();
    krelInit(optNoLog, nullptr, 0, 0, 160, 120, "t", 0);
    krelSetClearColor(1, 0, 0);
    krelDestroy();
}
