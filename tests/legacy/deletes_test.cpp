// The legacy build's deletes each take a record of their own list only, and ignore every other
// pointer: nil, a block of the application's (one that looks like an engine record too), a live
// record of another list, a record deleted already, and a deleted record whose block the
// allocator gave to a record of another kind. Deleting keeps the list discipline: the last
// record takes the place of the deleted one.
#include "legacy_harness.h"

#include "engine/frame/lifetime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace krel::testing;

namespace {

struct Kind {
    const char* name;
    void* (*make)();
    void (*remove)(void*);
};

const TKRELColor kWhite{1, 1, 1, 1};

const Kind kKinds[] = {
    {"easy sprite", [] { return static_cast<void*>(krelAddEasySprite(0, 0)); },
     [](void* p) { krelDeleteEasySprite(static_cast<PEasySprite>(p)); }},
    {"extended sprite", [] { return static_cast<void*>(krelAddSpriteEx(0, 0)); },
     [](void* p) { krelDeleteSpriteEx(static_cast<PSpriteEx>(p)); }},
    {"animated sprite", [] { return static_cast<void*>(krelAddAnimSprite(0, 0)); },
     [](void* p) { krelDeleteAnimSprite(static_cast<PAnimSprite>(p)); }},
    {"user object", [] { return static_cast<void*>(krelAddUserObject(0, nullptr)); },
     [](void* p) { krelDeleteUserObject(static_cast<PUserObject>(p)); }},
    {"text sprite", [] { return static_cast<void*>(krelAddTextSprite("text")); },
     [](void* p) { krelDeleteTextSprite(static_cast<PTextSprite>(p)); }},
    {"button", [] { return static_cast<void*>(krelAddButtonSprite(0, 0)); },
     [](void* p) { krelDeleteButtonSprite(static_cast<PButtonSprite>(p)); }},
    {"slider", [] { return static_cast<void*>(krelAddSliderSprite(0, 0)); },
     [](void* p) { krelDeleteSliderSprite(static_cast<PSliderSprite>(p)); }},
    {"effect", [] { return static_cast<void*>(krelAddLuminescenceEffect(8, 1, kWhite, kWhite)); },
     [](void* p) { krelDeleteEffect(static_cast<PEffect>(p)); }},
    {"texture",
     [] { return static_cast<void*>(krelAddTexture("legacy_deletes.tga", 0, 0, tmModulate)); },
     [](void* p) { krelDeleteTexture(static_cast<PTexture>(p)); }},
    {"font",
     [] { return static_cast<void*>(krelLoadFont("legacy_deletes.bin", "legacy_deletes.tga")); },
     [](void* p) { krelFreeFont(static_cast<PFont>(p)); }},
};

class LegacyDeletes : public ::testing::Test {
protected:
    void SetUp() override {
        StartLegacy(0, nullptr, 160, 120);
        ASSERT_TRUE(
            WriteFile("legacy_deletes.tga", TgaBytes(4, 4, [](int, int) { return 0xFFFFFFFFu; })));
        ASSERT_TRUE(WriteFile("legacy_deletes.bin", {1, 0, 'A', 0, 'A', 0, 100}));
    }
    void TearDown() override {
        krelDestroy();
        krelSetZLevelsCount(3);
        UseRealClock();
        std::remove("legacy_deletes.tga");
        std::remove("legacy_deletes.bin");
    }
};

// A record is live while its list holds it: a delete that took it would have retired it.
bool Held(const void* record) {
    return krel::lifetime::IsLive(record);
}

TEST_F(LegacyDeletes, EveryDeleteIgnoresWhatIsNotARecordOfItsList) {
    std::vector<void*> live;
    for (const Kind& k : kKinds) {
        live.push_back(k.make());
        ASSERT_TRUE(live.back()) << k.name;
    }
    uint64_t local[16] = {};
    auto* heap = static_cast<char*>(std::calloc(1, 256));
    std::vector<void*> foreign = {nullptr, local, heap + 64};
    for (const Kind& k : kKinds) {
        void* r = k.make();
        k.remove(r);
        ASSERT_FALSE(Held(r)) << k.name;
        foreign.push_back(r);
    }
    for (void* p : foreign)
        krelSetTextToSprite("changed", static_cast<PTextSprite>(p));
    for (size_t i = 0; i < std::size(kKinds); ++i)
        if (i != 4) krelSetTextToSprite("changed", static_cast<PTextSprite>(live[i]));

    for (size_t k = 0; k < std::size(kKinds); ++k) {
        std::vector<void*> hostile = foreign;
        for (size_t other = 0; other < std::size(kKinds); ++other)
            if (other != k) hostile.push_back(live[other]);
        for (void* p : hostile)
            kKinds[k].remove(p);
        for (size_t i = 0; i < std::size(kKinds); ++i)
            EXPECT_TRUE(Held(live[i])) << kKinds[k].name << " delete took a " << kKinds[i].name;
    }
    EXPECT_STREQ(static_cast<PTextSprite>(live[4])->Text, "text");
    std::free(heap);
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        kKinds[i].remove(live[i]);
        EXPECT_FALSE(Held(live[i])) << kKinds[i].name;
    }
}

// The list discipline, whatever the order of the deletes: the last record takes the deleted
// one's place, as the drawing order shows.
TEST_F(LegacyDeletes, TheLastRecordTakesTheDeletedOnesPlace) {
    krelSetZLevelsCount(1);
    std::vector<PSpriteEx> s;
    for (int i = 0; i < 5; ++i) {
        s.push_back(krelAddSpriteEx(0, 0));
        s.back()->Width = 4;
        s.back()->Height = 3;
        s.back()->ColorR = float(i) / 4; // the last one drawn covers the others
        s.back()->ColorA = 1;
    }
    const auto top = [] { return int((RenderAndCapture().At(80, 60) >> 16) * 4 / 255.0f + 0.5f); };
    EXPECT_EQ(top(), 4);      // 0 1 2 3 4
    krelDeleteSpriteEx(s[1]); // 0 4 2 3
    EXPECT_EQ(top(), 3);
    krelDeleteSpriteEx(s[3]); // 0 4 2
    EXPECT_EQ(top(), 2);
    krelDeleteSpriteEx(s[0]); // 2 4
    EXPECT_EQ(top(), 4);
    krelDeleteSpriteEx(s[3]); // deleted already: 2 4
    EXPECT_EQ(top(), 4);
}

// Easy sprites and sliders are blocks of one size: the allocator hands the block of a deleted
// one to a later one of the other kind.
TEST_F(LegacyDeletes, ADeletedRecordsBlockReusedByAnotherKindIsLeftAlone) {
    using krel::testing::RecordInDeletedBlock;
    const Kind& easy = kKinds[0];
    const Kind& slider = kKinds[6];
    void* sliderInEasy = RecordInDeletedBlock(easy, slider);
    void* easyInSlider = RecordInDeletedBlock(slider, easy);
#if defined(__SANITIZE_ADDRESS__)
    if (!sliderInEasy && !easyInSlider) GTEST_SKIP() << "no block reused under the sanitizer";
#endif
    ASSERT_TRUE(sliderInEasy && easyInSlider);
    easy.remove(sliderInEasy);
    EXPECT_TRUE(Held(sliderInEasy));
    slider.remove(easyInSlider);
    EXPECT_TRUE(Held(easyInSlider));
    slider.remove(sliderInEasy);
    easy.remove(easyInSlider);
    EXPECT_FALSE(Held(sliderInEasy) || Held(easyInSlider));
}

} // namespace
