// Helpers of the effect tests: a running engine on the 160 x 120 window of the sprite tests
// (40 pixels per world unit) whose clock has taken its first step, frames at chosen intervals,
// and owners for effect slots.
#pragma once

#include "sprites_scene.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace effects_scene {

using namespace sprites_scene;

class EffectScene : public ::testing::Test {
protected:
    void SetUp() override {
        StartScene();
        // The first frame's clock step covers the whole tick count; take it before any effect.
        krelRender();
    }
    void TearDown() override { StopScene(); }
};

// Advances the clock by `ms` and draws one frame of the current out port.
inline void Step(uint32_t ms) {
    krel::testing::AdvanceTicks(ms);
    krelRender();
}
// The same, returning what was drawn.
inline krel::testing::Image StepAndCapture(uint32_t ms) {
    krel::testing::AdvanceTicks(ms);
    return krel::testing::RenderAndCapture();
}

// A user object without drawing procedure covering a world rectangle, effects on; its centre is
// the origin of its effects.
inline PUserObject Owner(float x, float y, float w, float h, uint8_t layer = 0) {
    PUserObject o = krelAddUserObject(layer, nullptr);
    o->X = x;
    o->Y = y;
    o->Width = w;
    o->Height = h;
    o->UseEffects = 1;
    return o;
}

// Channels of a pixel (0xRRGGBB).
inline int Red(uint32_t rgb) {
    return int(rgb >> 16) & 0xFF;
}
inline int Green(uint32_t rgb) {
    return int(rgb >> 8) & 0xFF;
}
inline int Blue(uint32_t rgb) {
    return int(rgb) & 0xFF;
}

} // namespace effects_scene
