// The effect list and the per-owner passes: slot order and Behind, UseEffects, deletion order,
// deletes and teardown by a callback while effects are drawn, and arguments the creators
// refuse or survive.
#include "effects_scene.h"

#include "engine/effects/effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace krel::testing;
using namespace effects_scene;
using krel::effects::List;

namespace {

// What the callbacks of the scene saw, in order.
std::string g_log;
// Pools of the effects whose emission is logged, by log letter (kept apart from the records,
// which the tests delete).
std::vector<const TParticle*> g_pools;

char LetterOf(const TParticle* particles) {
    for (size_t i = 0; i < g_pools.size(); ++i)
        if (g_pools[i] == particles) return char('a' + i);
    return '?';
}
void LogEmit(TParticle* particles, uint32_t, uint32_t, uint32_t*) {
    g_log += LetterOf(particles);
}
void LogOwner(uint32_t, PUserObject) {
    g_log += 'O';
}

// A particles effect that logs its emission at every frame.
PEffect Logged() {
    PEffect e = krelAddParticles(LogEmit, nullptr, 0.1f, 1, 1, 0, nullptr);
    e->Emitting = 1;
    g_pools.push_back(e->Particles);
    return e;
}

class Registry : public EffectScene {
protected:
    void SetUp() override {
        EffectScene::SetUp();
        g_log.clear();
        g_pools.clear();
    }
};

TEST_F(Registry, SlotsBehindBeforeTheImageThenTheOthersInSlotOrder) {
    PUserObject o = Owner(1, 1, 1, 1);
    o->Proc = LogOwner;
    PEffect a = Logged(), b = Logged(), c = Logged();
    o->Effects[0] = a;
    o->Effects[1] = b;
    o->Effects[2] = c;
    Step(16);
    EXPECT_EQ(g_log, "Oabc");

    b->Behind = 1;
    g_log.clear();
    Step(16);
    EXPECT_EQ(g_log, "bOac");

    // Effects off: the owner is drawn, its effects neither draw nor emit.
    o->UseEffects = 0;
    const uint32_t last = a->LastTime;
    g_log.clear();
    Step(16);
    EXPECT_EQ(g_log, "O");
    EXPECT_EQ(a->LastTime, last);
}

TEST_F(Registry, DeleteSwapsTheLastIntoThePlaceAndClearEmptiesTheList) {
    const TKRELColor white = krelColor(1, 1, 1, 1);
    PEffect a = krelAddHaloEffect(8, 0.1f, white, white, krelPoint(0, 0));
    PEffect b = krelAddHaloEffect(8, 0.1f, white, white, krelPoint(0, 0));
    PEffect c = krelAddHaloEffect(8, 0.1f, white, white, krelPoint(0, 0));
    krelDeleteEffect(b);
    EXPECT_EQ(List(), (std::vector<PEffect>{a, c}));
    // Nil and pointers that are not live effects leave the list alone.
    krelDeleteEffect(nullptr);
    krelDeleteEffect(b);
    TEffect stranger{};
    krelDeleteEffect(&stranger);
    EXPECT_EQ(List(), (std::vector<PEffect>{a, c}));
    krelClearEffects();
    EXPECT_TRUE(List().empty());
    krelClearEffects();
    EXPECT_TRUE(List().empty());
}

TEST_F(Registry, ATailInASlotDrawsNothing) {
    PUserObject o = Owner(1.5f, 1, 1, 1);
    PEffect e =
        krelAddHaloEffect(16, 1, krelColor(1, 0, 0, 1), krelColor(1, 0, 0, 1), krelPoint(0, 0));
    o->Effects[0] = e;
    EXPECT_EQ(ColourAt(StepAndCapture(16), 2, 1.5f), 0xFF0000u);
    e->EffectType = etTail;
    EXPECT_EQ(ColourAt(StepAndCapture(16), 2, 1.5f), 0x000000u);
}

// Callbacks that delete effects of the owner being drawn.
PEffect g_victim = nullptr;
void DeleteVictim(TParticle* particles, uint32_t, uint32_t, uint32_t*) {
    g_log += LetterOf(particles);
    krelDeleteEffect(g_victim);
}
void ClearAll(TParticle* particles, uint32_t, uint32_t, uint32_t*) {
    g_log += LetterOf(particles);
    krelClearEffects();
}
void LogUpdate(TParticle* particles, uint32_t, uint32_t, uint32_t*) {
    g_log += char(LetterOf(particles) - 'a' + 'A');
}
void Destroy(TParticle* particles, uint32_t, uint32_t, uint32_t*) {
    g_log += LetterOf(particles);
    krelDestroy();
}

TEST_F(Registry, EffectsDeletedByACallbackWhileDrawnAreFreedAfterThePass) {
    // Run under the sanitizers: the drawing code must not touch freed records.
    PUserObject o = Owner(1, 1, 1, 1);
    PEffect a = Logged(), b = Logged(), c = Logged();
    a->OnEmit = DeleteVictim;
    a->OnUpdate = LogUpdate;
    o->Effects[0] = a;
    o->Effects[1] = b;
    o->Effects[2] = c;

    // a deletes b, which then is not drawn although its slot still holds it.
    g_victim = b;
    Step(16);
    EXPECT_EQ(g_log, "aAc");
    EXPECT_EQ(List(), (std::vector<PEffect>{a, c}));
    o->Effects[1] = nullptr;

    // a deletes itself: nothing more of it runs (no update call).
    g_victim = a;
    g_log.clear();
    Step(16);
    EXPECT_EQ(g_log, "ac");
    EXPECT_EQ(List(), (std::vector<PEffect>{c}));
    o->Effects[0] = nullptr;

    // c clears the whole list from its own callback.
    c->OnEmit = ClearAll;
    g_log.clear();
    Step(16);
    EXPECT_EQ(g_log, "c");
    EXPECT_TRUE(List().empty());
}

TEST_F(Registry, ACallbackThatTearsTheEngineDownEndsTheDrawing) {
    PUserObject o = Owner(1, 1, 1, 1);
    PEffect a = Logged(), b = Logged();
    a->OnEmit = Destroy;
    o->Effects[0] = a;
    o->Effects[1] = b;
    Step(16);
    EXPECT_EQ(g_log, "a");
    EXPECT_TRUE(List().empty());
}

TEST_F(Registry, CreatorsRefuseWhatTheyCannotWorkWith) {
    const TKRELColor white = krelColor(1, 1, 1, 1);
    const TKrelPoint zero = krelPoint(0, 0);
    PTexture texture = CellTexture(1, 1, {0xFFFFFF});
    struct Case {
        const char* what;
        PEffect effect;
    };
    const Case refused[] = {
        {"fire, interval 0", krelAddFireEffect(0.1f, 0.1f, zero, zero, 8, 0, 100)},
        {"fire, life 0", krelAddFireEffect(0.1f, 0.1f, zero, zero, 8, 10, 0)},
        {"fire-ex, nil texture", krelAddFireExEffect(0.1f, 0.1f, zero, zero, 10, 100, 1, nullptr)},
        {"fire-ex, interval 0", krelAddFireExEffect(0.1f, 0.1f, zero, zero, 0, 100, 1, texture)},
        {"particles, interval 0", krelAddParticles(nullptr, nullptr, 0.1f, 0, 10, 0, nullptr)},
        {"blur, interval 0", krelAddBlur(5, 0, 0, 1, 0, zero)},
        {"thor, no main bolt", krelAddThor(0, 3, 0.5f, 0.1f, 1, 0, zero, 100, 24)},
        // Arrays beyond any scene: no absurd allocation, nothing created.
        {"halo, 2^32 - 1 segments", krelAddHaloEffect(0xFFFFFFFF, 1, white, white, zero)},
        {"fire, pool of 2^32 + 4", krelAddFireEffect(0.1f, 0.1f, zero, zero, 8, 1, 0xFFFFFFFF)},
        {"particles, 2^32 - 1",
         krelAddParticles(nullptr, nullptr, 0.1f, 1, 0xFFFFFFFF, 0, nullptr)},
        {"blur, 2^32 - 1 copies", krelAddBlur(0xFFFFFFFF, 1, 0, 1, 0, zero)},
        {"thor, 2^32 - 1 vertices", krelAddThor(255, 255, 0.5f, 0.1f, 1, 0, zero, 1, 0xFFFFFFFF)},
    };
    for (const Case& c : refused)
        EXPECT_EQ(c.effect, nullptr) << c.what;
    EXPECT_TRUE(List().empty());
}

TEST_F(Registry, EmptyShapesAndPoolsAreMadeAndDrawNothing) {
    const TKRELColor red = krelColor(1, 0, 0, 1);
    const TKrelPoint zero = krelPoint(0, 0);
    // An owner of no size at the middle of the view, so a blur has an owner of its kind.
    PEasySprite o = krelAddEasySprite(2, 1.5f, 0);
    o->Width = o->Height = 0;
    o->UseEffects = 1;
    PEffect fire = krelAddFireEffect(0.5f, 0.5f, zero, zero, 0, 10, 100);
    PEffect particles = krelAddParticles(LogEmit, LogUpdate, 0.5f, 1, 0, 0, nullptr);
    PEffect effects[] = {
        krelAddHaloEffect(0, 1, red, red, zero),
        krelAddHaloEffect(2, 1, red, red, zero),
        fire,
        particles,
        krelAddBlur(0, 10, 0, 1, 0, zero),
        krelAddThor(1, 1, 1, 1, 2, 0, zero, 10, 0),
        krelAddThor(1, 1, 1, 1, 2, 0, zero, 10, 1),
    };
    g_pools.push_back(particles->Particles);
    fire->Emitting = particles->Emitting = 1;
    for (PEffect e : effects) {
        ASSERT_NE(e, nullptr);
        o->Effects[0] = e;
        const Image frame = StepAndCapture(16);
        EXPECT_EQ(ColourAt(frame, 2, 1.5f), 0x000000u) << "effect type " << int(e->EffectType);
    }
    EXPECT_EQ(g_log, ""); // a pool of none calls no callback
    EXPECT_EQ(particles->Particles, nullptr);
    EXPECT_EQ(effects[5]->Branches[0].Offsets, nullptr);
    EXPECT_EQ(effects[6]->Branches[1].LastIndex, 0u);
}

} // namespace
