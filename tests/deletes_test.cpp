// The deletes of the current build, and the calls that take a record back from the application
// to change it, ignore every pointer that is not a live record of their own kind: nil, a block
// of the application's (one that looks like an engine record too), a live record of another
// kind, a record deleted already, and a deleted record whose block the allocator gave to a
// record of another kind. What the engine holds does not change.
#include "effects_scene.h"

#include "engine/effects/effects.h"
#include "engine/gui/fonts.h"
#include "engine/gui/widgets.h"
#include "engine/resources/textures.h"
#include "engine/sprites/layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace effects_scene;

namespace {

template <class T>
bool In(const std::vector<T*>& list, const void* p) {
    return std::find(list.begin(), list.end(), p) != list.end();
}

// On layer 1 or 2 (the pointer is compared, never read).
bool OnItsLayer(const void* r) {
    for (int layer : {1, 2})
        for (size_t i = 0; i < krel::sprites::LayerLength(layer); ++i)
            if (krel::sprites::LayerElement(layer, i) == r) return true;
    return false;
}

// A kind of record: how to make one, its delete, and whether the engine holds a live one.
struct Kind {
    const char* name;
    void* (*make)();
    void (*remove)(void*);
    bool (*held)(const void*);
};

const uint8_t kPixel[4] = {255, 255, 255, 255};

const Kind kKinds[] = {
    {"easy sprite", [] { return static_cast<void*>(krelAddEasySprite(0, 0, 1)); },
     [](void* p) { krelDeleteEasySprite(static_cast<PEasySprite>(p)); }, OnItsLayer},
    {"extended sprite", [] { return static_cast<void*>(krelAddSpriteEx(0, 0, 1)); },
     [](void* p) { krelDeleteSpriteEx(static_cast<PSpriteEx>(p)); }, OnItsLayer},
    {"animated sprite", [] { return static_cast<void*>(krelAddAnimSprite(0, 0, 1)); },
     [](void* p) { krelDeleteAnimSprite(static_cast<PAnimSprite>(p)); }, OnItsLayer},
    {"user object", [] { return static_cast<void*>(krelAddUserObject(1, nullptr)); },
     [](void* p) { krelDeleteUserObject(static_cast<PUserObject>(p)); }, OnItsLayer},
    {"text sprite", [] { return static_cast<void*>(krelAddTextSprite("text", 1)); },
     [](void* p) { krelDeleteTextSprite(static_cast<PTextSprite>(p)); }, OnItsLayer},
    {"button",
     [] { return static_cast<void*>(krelAddButtonSprite(0, 0, "ok", nullptr, 0.1f, 0.1f, 1)); },
     [](void* p) { krelDeleteButtonSprite(static_cast<PButtonSprite>(p)); },
     [](const void* p) { return In(krel::gui::ButtonList(), p) && OnItsLayer(p); }},
    {"slider", [] { return static_cast<void*>(krelAddSliderSprite(0, 0, 1)); },
     [](void* p) { krelDeleteSliderSprite(static_cast<PSliderSprite>(p)); },
     [](const void* p) { return In(krel::gui::SliderList(), p) && OnItsLayer(p); }},
    {"effect",
     [] {
         return static_cast<void*>(
             krelAddHaloEffect(8, 0.1f, krelColor(1, 1, 1, 1), krelColor(1, 1, 1, 1), {0, 0}));
     },
     [](void* p) { krelDeleteEffect(static_cast<PEffect>(p)); },
     [](const void* p) { return In(krel::effects::List(), p); }},
    {"texture",
     [] {
         return static_cast<void*>(
             krelAddDirectTexture(kPixel, 4, 1, 1, 32, tfNearest, tmModulate, tcqNone, 0));
     },
     [](void* p) { krelDeleteTexture(static_cast<PTexture>(p)); },
     [](const void* p) { return In(krel::textures::Table(), p); }},
    {"font", [] { return static_cast<void*>(krelGenFont(8, "Arial", 8, 8, 65, 70, 8, 0, 0)); },
     [](void* p) { krelFreeFont(static_cast<PFont>(p)); },
     [](const void* p) { return krel::gui::LiveFont(static_cast<const TFont*>(p)); }},
};

// The calls that change a record the application hands back: they too leave anything else.
void MoveAndRetitle(void* p) {
    krelChangeSpriteLayer(p, 2);
    krelSetTextToSprite("changed", static_cast<PTextSprite>(p));
}

// The lengths of the engine's lists and of the layers 1 and 2.
std::vector<size_t> Counts() {
    return {krel::effects::List().size(),   krel::textures::Table().size(),
            krel::gui::ButtonList().size(), krel::gui::SliderList().size(),
            krel::sprites::LayerLength(1),  krel::sprites::LayerLength(2)};
}

class Deletes : public EffectScene {};

TEST_F(Deletes, EveryDeleteIgnoresWhatIsNotALiveRecordOfItsKind) {
    // One live record of every kind, and the application's own blocks: a local, and a heap
    // block whose pointer has zero bytes before it, as a record's hidden header might.
    std::vector<void*> live;
    for (const Kind& k : kKinds)
        live.push_back(k.make());
    uint64_t local[16] = {};
    auto* heap = static_cast<char*>(std::calloc(1, 256));
    std::vector<void*> dead;
    for (const Kind& k : kKinds) {
        void* r = k.make();
        k.remove(r);
        ASSERT_FALSE(k.held(r)) << k.name;
        dead.push_back(r);
    }

    const std::vector<size_t> counts = Counts();
    std::vector<void*> foreign = {nullptr, local, heap + 64};
    foreign.insert(foreign.end(), dead.begin(), dead.end());
    for (void* p : foreign)
        MoveAndRetitle(p);
    for (size_t k = 0; k < std::size(kKinds); ++k) {
        std::vector<void*> hostile = foreign;
        for (size_t other = 0; other < std::size(kKinds); ++other)
            // The four sprite deletes take each other's records.
            if (other != k && !(k < 4 && other < 4)) hostile.push_back(live[other]);
        for (void* p : hostile)
            kKinds[k].remove(p);
        for (size_t i = 0; i < std::size(kKinds); ++i)
            EXPECT_TRUE(kKinds[i].held(live[i]))
                << kKinds[k].name << " delete took a " << kKinds[i].name;
    }
    EXPECT_EQ(Counts(), counts);
    // An effect, a texture or a font is no record of the layers: it does not move; only text
    // sprites and buttons keep a text (the others have no room for it behind them).
    for (size_t i = 7; i < std::size(kKinds); ++i)
        krelChangeSpriteLayer(live[i], 2);
    for (size_t i : {0, 1, 2, 3, 6, 7, 8, 9})
        krelSetTextToSprite("changed", static_cast<PTextSprite>(live[i]));
    // Nothing moved to layer 2 and no text changed.
    EXPECT_EQ(krel::sprites::LayerLength(2), 0u);
    EXPECT_STREQ(static_cast<PTextSprite>(live[4])->Text, "text");
    std::free(heap);

    // Each record still goes with its own delete, and then only once.
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        kKinds[i].remove(live[i]);
        EXPECT_FALSE(kKinds[i].held(live[i])) << kKinds[i].name;
    }
}

// Easy sprites and sliders are blocks of one size: the allocator hands the block of a deleted
// one to a later one of the other kind.
TEST_F(Deletes, ADeletedRecordsBlockReusedByAnotherKindIsLeftAlone) {
    using krel::testing::RecordInDeletedBlock;
    const Kind& easy = kKinds[0];
    const Kind& slider = kKinds[6];
    void* sliderInEasy = RecordInDeletedBlock(easy, slider);
    void* easyInSlider = RecordInDeletedBlock(slider, easy);
#if defined(__SANITIZE_ADDRESS__)
    // Freed blocks wait in quarantine: nothing is reused.
    if (!sliderInEasy && !easyInSlider) GTEST_SKIP() << "no block reused under the sanitizer";
#endif
    ASSERT_TRUE(sliderInEasy && easyInSlider);
    for (auto remove : {kKinds[0].remove, kKinds[1].remove, kKinds[2].remove, kKinds[3].remove})
        remove(sliderInEasy);
    EXPECT_TRUE(slider.held(sliderInEasy));
    slider.remove(easyInSlider);
    EXPECT_TRUE(easy.held(easyInSlider));
    slider.remove(sliderInEasy);
    easy.remove(easyInSlider);
    EXPECT_FALSE(slider.held(sliderInEasy));
}

} // namespace
