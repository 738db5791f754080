// The layer table: placement, slot back-pointers through growth, deletion, reuse and moves;
// clearing; the defaults of the four sprite kinds; refused arguments.
#include "engine/frame/frame.h"
#include "engine/sprites/layers.h"
#include "kestrel.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <random>
#include <vector>

using krel::sprites::LayerElement;
using krel::sprites::LayerLength;

namespace {

class Registry : public ::testing::Test {
protected:
    void TearDown() override { krelClearAllLayers(); }
};

// Every record on the layer sits in the element its Slot names, and says so in Layer.
void ExpectBound(int layer) {
    for (size_t i = 0; i < LayerLength(layer); ++i) {
        auto* r = static_cast<krel::sprites::RecordHead*>(LayerElement(layer, i));
        if (!r) continue;
        ASSERT_NE(r->Slot, nullptr);
        EXPECT_EQ(*r->Slot, r) << "layer " << layer << " element " << i;
        EXPECT_EQ(r->Layer, layer) << "element " << i;
    }
}

std::vector<void*> Elements(int layer) {
    std::vector<void*> out;
    for (size_t i = 0; i < LayerLength(layer); ++i)
        out.push_back(LayerElement(layer, i));
    return out;
}

TEST_F(Registry, SlotsStayBoundThroughGrowthDeletionAndReuse) {
    // Mixed kinds and enough records that the array moves several times while it grows.
    std::vector<void*> added;
    for (int i = 0; i < 300; ++i) {
        switch (i % 4) {
        case 0:
            added.push_back(krelAddEasySprite(0, 0, 2));
            break;
        case 1:
            added.push_back(krelAddSpriteEx(0, 0, 2));
            break;
        case 2:
            added.push_back(krelAddAnimSprite(0, 0, 2));
            break;
        default:
            added.push_back(krelAddUserObject(2, nullptr));
            break;
        }
    }
    EXPECT_EQ(Elements(2), added);
    ExpectBound(2);

    // Freed elements keep the length and are reused lowest first.
    krelDeleteSpriteEx(static_cast<PSpriteEx>(added[1]));
    krelDeleteEasySprite(static_cast<PEasySprite>(added[7]));
    EXPECT_EQ(LayerLength(2), 300u);
    EXPECT_EQ(LayerElement(2, 1), nullptr);
    PEasySprite reused1 = krelAddEasySprite(0, 0, 2);
    PEasySprite reused7 = krelAddEasySprite(0, 0, 2);
    EXPECT_EQ(LayerElement(2, 1), reused1);
    EXPECT_EQ(LayerElement(2, 7), reused7);
    EXPECT_EQ(LayerLength(2), 300u);
    PEasySprite grown = krelAddEasySprite(0, 0, 2);
    EXPECT_EQ(LayerElement(2, 300), grown);
    ExpectBound(2);

    // Writing nil through a record's Slot empties exactly its element.
    auto* last = static_cast<PAnimSprite>(added[298]);
    *last->Slot = nullptr;
    EXPECT_EQ(LayerElement(2, 298), nullptr);
    krelChangeSpriteLayer(last, 5); // back on a layer so the clear frees it
}

TEST_F(Registry, DeletesGoByWhereTheEngineKeptTheRecordNotByItsFields) {
    // A game that clones a sprite by copying its record copies Slot and Layer too; deleting either
    // record must empty its own element, and neither may stay on the layer once freed.
    PEasySprite a = krelAddEasySprite(0, 0, 2);
    PEasySprite b = krelAddEasySprite(0, 0, 3);
    PEasySprite c = krelAddEasySprite(0, 0, 3);
    *b = *a; // b now names a's element and layer 2
    krelDeleteEasySprite(b);
    EXPECT_EQ(Elements(2), (std::vector<void*>{a}));
    EXPECT_EQ(Elements(3), (std::vector<void*>{nullptr, c}));

    // Layer and Slot rewritten by hand: the move and the delete still find the record.
    c->Layer = 2;
    c->Slot = nullptr;
    krelChangeSpriteLayer(c, 4);
    EXPECT_EQ(Elements(3), (std::vector<void*>{nullptr, nullptr}));
    EXPECT_EQ(Elements(4), (std::vector<void*>{c}));
    ExpectBound(4);
    c->Slot = reinterpret_cast<void**>(&a->Slot);
    krelDeleteEasySprite(c);
    EXPECT_EQ(Elements(4), (std::vector<void*>{nullptr}));
    EXPECT_EQ(Elements(2), (std::vector<void*>{a}));
    ExpectBound(2);

    // The freed elements are taken again, lowest first.
    PEasySprite d = krelAddEasySprite(0, 0, 3);
    EXPECT_EQ(Elements(3), (std::vector<void*>{d, nullptr}));
}

TEST_F(Registry, AnyDeleteTakesAnyOfTheFourKinds) {
    void* r[4] = {krelAddEasySprite(0, 0, 0), krelAddSpriteEx(0, 0, 0), krelAddAnimSprite(0, 0, 0),
                  krelAddUserObject(0, nullptr)};
    krelDeleteUserObject(static_cast<PUserObject>(r[0]));
    krelDeleteAnimSprite(static_cast<PAnimSprite>(r[1]));
    krelDeleteSpriteEx(static_cast<PSpriteEx>(r[2]));
    krelDeleteEasySprite(static_cast<PEasySprite>(r[3]));
    EXPECT_EQ(Elements(0), std::vector<void*>(4, nullptr));

    // A record hidden by a tag of 7 or more owns nothing else and is freed like a sprite (the
    // leak check of the sanitizer build sees one that stays allocated).
    for (uint8_t tag : {7, 200}) {
        PSpriteEx hidden = krelAddSpriteEx(0, 0, 1);
        hidden->SpriteType = tag;
        krelDeleteEasySprite(reinterpret_cast<PEasySprite>(hidden));
        EXPECT_EQ(LayerElement(1, 0), nullptr) << int(tag);
    }
}

TEST_F(Registry, MovesBetweenAndWithinLayers) {
    PEasySprite a = krelAddEasySprite(0, 0, 1);
    PEasySprite b = krelAddEasySprite(0, 0, 1);
    PEasySprite c = krelAddEasySprite(0, 0, 3);
    PEasySprite d = krelAddEasySprite(0, 0, 3);
    krelDeleteEasySprite(c); // layer 3: [nil, d]

    krelChangeSpriteLayer(a, 3);
    EXPECT_EQ(Elements(1), (std::vector<void*>{nullptr, b}));
    EXPECT_EQ(Elements(3), (std::vector<void*>{a, d}));
    EXPECT_EQ(a->Layer, 3);

    // To a full layer: a new last element; the array may move, every record is rebound.
    krelChangeSpriteLayer(b, 3);
    EXPECT_EQ(Elements(3), (std::vector<void*>{a, d, b}));
    EXPECT_EQ(Elements(1), (std::vector<void*>{nullptr, nullptr}));
    ExpectBound(3);

    // Within its own full layer: to a new last element, its old one freed.
    krelChangeSpriteLayer(a, 3);
    EXPECT_EQ(Elements(3), (std::vector<void*>{nullptr, d, b, a}));
    ExpectBound(3);
    // Within its own layer with a hole: into the hole.
    krelChangeSpriteLayer(b, 3);
    EXPECT_EQ(Elements(3), (std::vector<void*>{b, d, nullptr, a}));
    ExpectBound(3);
}

// Records of later kinds: the clear hands them to their kind's release routine first.
std::vector<void*> g_released;
void Release(void* record) {
    g_released.push_back(record);
}

TEST_F(Registry, ClearFreesByKindAndEmptiesTheLayer) {
    krelClearLayer(6); // empty: nothing happens
    EXPECT_EQ(LayerLength(6), 0u);

    krel::sprites::SetKindHooks(stButtonSprite, {nullptr, Release});
    krel::sprites::SetKindHooks(krel::sprites::kSliderSprite, {nullptr, Release});
    krelAddEasySprite(0, 0, 6);
    void* button = krel::sprites::RegisterRecord(64, stButtonSprite, 6);
    void* slider = krel::sprites::RegisterRecord(64, krel::sprites::kSliderSprite, 6);
    void* text = krel::sprites::RegisterRecord(64, stTextSprite, 6); // no routine installed
    auto* odd = static_cast<PSpriteEx>(krelAddSpriteEx(0, 0, 6));
    odd->SpriteType = 9;
    ASSERT_TRUE(button && slider && text);
    EXPECT_EQ(LayerLength(6), 5u);

    krelClearLayer(6);
    EXPECT_EQ(g_released, (std::vector<void*>{button, slider}));
    EXPECT_EQ(LayerLength(6), 0u);
    PEasySprite next = krelAddEasySprite(0, 0, 6);
    EXPECT_EQ(LayerElement(6, 0), next);
    krel::sprites::SetKindHooks(stButtonSprite, {});
    krel::sprites::SetKindHooks(krel::sprites::kSliderSprite, {});
}

TEST_F(Registry, AddFunctionsSetTheirDefaults) {
    PEasySprite e = krelAddEasySprite(1.25f, -2, 4);
    EXPECT_EQ(e->SpriteType, stEasySprite);
    EXPECT_EQ(e->Layer, 4);
    EXPECT_EQ(e->X, 1.25f);
    EXPECT_EQ(e->Y, -2);
    EXPECT_EQ(e->Width, 0.5f);
    EXPECT_EQ(e->Height, 0.5f);
    EXPECT_EQ(e->Texture, nullptr);
    EXPECT_EQ(e->UseEffects, 0);

    PSpriteEx x = krelAddSpriteEx(1, 2, 31);
    EXPECT_EQ(x->SpriteType, stSpriteEx);
    EXPECT_EQ(x->Layer, 31);
    EXPECT_EQ(x->Width, 0);
    EXPECT_EQ(x->Angle, 0);
    EXPECT_EQ(x->Transformed | x->Gradient | x->Wireframe, 0);
    EXPECT_EQ(x->Color.r + x->Color.g + x->Color.b + x->Color.a, 4);
    EXPECT_EQ(x->Color2.r + x->Color2.g + x->Color2.b + x->Color2.a, 0);
    EXPECT_EQ(x->LineWidth, 1);
    EXPECT_EQ(x->TexX + x->TexY, 0);
    EXPECT_EQ(x->TexWidth, 1);
    EXPECT_EQ(x->TexHeight, 1);

    PAnimSprite a = krelAddAnimSprite(0, 0, 0);
    EXPECT_EQ(a->SpriteType, stAnimSprite);
    EXPECT_EQ(a->ColorR + a->ColorG + a->ColorB + a->ColorA, 4);
    EXPECT_EQ(a->FramesX, 1);
    EXPECT_EQ(a->FramesY, 1);
    EXPECT_EQ(a->Frame, 0);
    EXPECT_EQ(a->Reserved, 1);
    EXPECT_EQ(a->FrameDelay, -1);
    EXPECT_EQ(a->FirstFrame + a->LastFrame, 0);
    EXPECT_EQ(a->AnimType, atNone);
    EXPECT_EQ(a->LastFrameTime, krel::EngineTime());

    auto proc = [](uint32_t, TUserObject*) {};
    PUserObject u = krelAddUserObject(7, proc);
    EXPECT_EQ(u->SpriteType, stUserObject);
    EXPECT_EQ(u->Layer, 7);
    EXPECT_EQ(u->Proc, static_cast<TUserObjectProc>(proc));
    EXPECT_EQ(u->X + u->Y + u->Width + u->Height + u->Angle, 0);
    EXPECT_EQ(u->UserData, 0u);
}

// Adds a record of kind `kind` (0..6: the four sprite kinds, text sprite, button, slider) and
// deletes one with its kind's own delete.
void* AddKind(int kind, uint8_t layer) {
    switch (kind) {
    case 0:
        return krelAddEasySprite(0, 0, layer);
    case 1:
        return krelAddSpriteEx(0, 0, layer);
    case 2:
        return krelAddAnimSprite(0, 0, layer);
    case 3:
        return krelAddUserObject(layer, nullptr);
    case 4:
        return krelAddTextSprite("t", layer);
    case 5:
        return krelAddButtonSprite(0, 0, "b", nullptr, 1, 1, layer);
    default:
        return krelAddSliderSprite(0, 0, layer);
    }
}

void DeleteKind(void* record) {
    switch (static_cast<krel::sprites::RecordHead*>(record)->SpriteType) {
    case stTextSprite:
        krelDeleteTextSprite(static_cast<PTextSprite>(record));
        break;
    case stButtonSprite:
        krelDeleteButtonSprite(static_cast<PButtonSprite>(record));
        break;
    case krel::sprites::kSliderSprite:
        krelDeleteSliderSprite(static_cast<PSliderSprite>(record));
        break;
    default:
        krelDeleteEasySprite(static_cast<PEasySprite>(record));
        break;
    }
}

// Placement cases: a layer filled with `fill` records of every kind in turn, then the elements
// `deleted` freed in that order, then `added` more records. The added records take the freed
// elements lowest first, then new last elements; every record keeps its Slot.
struct PlacementCase {
    size_t fill;
    std::vector<size_t> deleted;
    size_t added;
    std::vector<size_t> expected; // elements the added records take, in order
};

TEST_F(Registry, NewRecordsTakeTheLowestFreeElementWhateverTheOrderOfDeletes) {
    const PlacementCase cases[] = {
        {3, {1}, 2, {1, 3}},             // the middle one, then growth
        {6, {4, 1, 3}, 4, {1, 3, 4, 6}}, // freed in any order, taken lowest first
        {6, {0, 5}, 2, {0, 5}},          // both ends
        {130, {129, 3, 70, 64, 63}, 6, {3, 63, 64, 70, 129, 130}}, // across bitmap words
        {5000, {4999, 10, 4096, 4095, 64, 4097}, 7, {10, 64, 4095, 4096, 4097, 4999, 5000}},
        {1, {0}, 3, {0, 1, 2}}, // a layer of holes only
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.fill);
        std::vector<void*> records;
        for (size_t i = 0; i < c.fill; ++i)
            records.push_back(AddKind(int(i % 7), 8));
        ASSERT_EQ(Elements(8), records);
        for (size_t i : c.deleted)
            DeleteKind(records[i]);
        for (size_t k = 0; k < c.added; ++k) {
            void* r = AddKind(int(k % 7), 8);
            EXPECT_EQ(LayerElement(8, c.expected[k]), r) << "added record " << k;
        }
        ExpectBound(8);
        EXPECT_EQ(LayerLength(8), std::max(c.fill, c.expected.back() + 1));
        krelClearLayer(8);
        EXPECT_EQ(LayerLength(8), 0u);
        // After a clear the layer starts again at element 0.
        EXPECT_EQ(LayerElement(8, 0), AddKind(0, 8));
        krelClearLayer(8);
    }
}

// Random adds, deletes, moves and clears of every kind on three layers, against a model that
// searches each layer for its lowest nil element: the engine's layers match it element for
// element, and every record stays bound to its element.
TEST_F(Registry, PlacementMatchesTheLowestFreeRuleUnderRandomChurn) {
    constexpr std::array<uint8_t, 3> kLayers = {2, 9, 30};
    std::array<std::vector<void*>, 32> model;
    std::vector<void*> live;
    const auto lowestNil = [&](uint8_t layer) {
        std::vector<void*>& m = model[layer];
        for (size_t i = 0; i < m.size(); ++i)
            if (!m[i]) return i;
        m.push_back(nullptr);
        return m.size() - 1;
    };
    const auto erase = [&](void* r) {
        for (void*& e : model[static_cast<krel::sprites::RecordHead*>(r)->Layer])
            if (e == r) e = nullptr;
    };
    const auto check = [&] {
        for (uint8_t layer : kLayers) {
            ASSERT_EQ(Elements(layer), model[layer]) << "layer " << int(layer);
            ExpectBound(layer);
        }
    };

    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) { // three bitmap levels on layer 9
        live.push_back(AddKind(i % 7, 9));
        model[9].push_back(live.back());
    }
    for (int step = 0; step < 30000; ++step) {
        const uint8_t layer = kLayers[random() % kLayers.size()];
        const unsigned op = random() % 100;
        // Phases that delete more than they add, and the other way round.
        const unsigned adds = (step / 5000) % 2 ? 70 : 25;
        if (op < adds || live.empty()) {
            const size_t at = lowestNil(layer);
            live.push_back(AddKind(int(random() % 7), layer));
            model[layer][at] = live.back();
        } else if (op < 90) {
            const size_t k = random() % live.size();
            erase(live[k]);
            DeleteKind(live[k]);
            live[k] = live.back();
            live.pop_back();
        } else if (op < 99) {
            void* r = live[random() % live.size()];
            const size_t at = lowestNil(layer); // before its old element is freed
            erase(r);
            model[layer][at] = r;
            krelChangeSpriteLayer(r, layer);
        } else if (layer != 9) { // layer 9 keeps its thousands of records
            // The records go first (read before the clear frees them).
            std::erase_if(live, [&](void* r) {
                return static_cast<krel::sprites::RecordHead*>(r)->Layer == layer;
            });
            krelClearLayer(layer);
            model[layer].clear();
        }
        if (step % 1000 == 0) check();
    }
    check();
    // Every hole is taken again, lowest first.
    for (uint8_t layer : kLayers)
        for (size_t i = 0; i < model[layer].size(); ++i)
            if (!model[layer][i]) {
                model[layer][i] = AddKind(int(i % 7), layer);
                ASSERT_EQ(LayerElement(layer, i), model[layer][i]) << "layer " << int(layer);
            }
    check();
}

TEST_F(Registry, RefusesWhatIsOutsideTheTable) {
    EXPECT_EQ(krelAddEasySprite(0, 0, 32), nullptr);
    EXPECT_EQ(krelAddSpriteEx(0, 0, 200), nullptr);
    EXPECT_EQ(krelAddAnimSprite(0, 0, 255), nullptr);
    EXPECT_EQ(krelAddUserObject(32, nullptr), nullptr);

    PEasySprite s = krelAddEasySprite(0, 0, 0);
    krelChangeSpriteLayer(s, 32);
    EXPECT_EQ(LayerElement(0, 0), s);
    EXPECT_EQ(s->Layer, 0);
    krelChangeSpriteLayer(nullptr, 1);
    krelClearLayer(32);
    krelDeleteEasySprite(nullptr);

    // A text sprite, button or slider owns more than its block: the sprite deletes leave it.
    void* button = krelAddButtonSprite(0, 0, "b", nullptr, 1, 1, 0);
    krelDeleteEasySprite(static_cast<PEasySprite>(button));
    EXPECT_EQ(LayerElement(0, 1), button);
}

} // namespace
