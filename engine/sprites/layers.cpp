// The layer table and the sprite registry: 32 growable arrays of record pointers, each record
// pointing back at its element through Slot; adding, deleting, moving and clearing records;
// the layer range of the current out port.
#include "engine/sprites/layers.h"

#include "engine/frame/frame.h"
#include "engine/frame/lifetime.h"
#include "engine/frame/outports.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace krel::sprites {
namespace {

// An empty vector is an empty layer (no array); a nullptr element is a free slot.
std::array<std::vector<void*>, kLayerCount> g_layers;
std::array<KindHooks, kKindCount> g_hooks{};

static_assert(offsetof(RecordHead, Slot) == offsetof(TEasySprite, Slot));
static_assert(offsetof(RecordHead, Layer) == offsetof(TEasySprite, Layer));
static_assert(offsetof(TSpriteEx, Layer) == offsetof(TEasySprite, Layer));
static_assert(offsetof(TAnimSprite, Layer) == offsetof(TEasySprite, Layer));
static_assert(offsetof(TUserObject, Layer) == offsetof(TEasySprite, Layer));

RecordHead* Head(void* record) {
    return static_cast<RecordHead*>(record);
}

// Lowest index below `count` whose element is free, -1 when there is none.
long FindFreeSlot(size_t count, const std::vector<void*>& layer) {
    for (size_t i = 0; i < count; ++i)
        if (!layer[i]) return long(i);
    return -1;
}

// Points every record of the layer back at the element that holds it.
void RebindSlots(std::vector<void*>& layer) {
    for (void*& element : layer)
        if (element) Head(element)->Slot = &element;
}

// Index of a free element of `layer`, growing it by one element when none is free. The array
// may move while growing; every record on it is then rebound. Throws std::bad_alloc.
size_t PlaceIndex(std::vector<void*>& layer) {
    const size_t n = layer.size();
    const long free = FindFreeSlot(n, layer);
    if (free >= 0) return size_t(free);
    void* const* before = layer.data();
    layer.push_back(nullptr);
    if (layer.data() != before) RebindSlots(layer);
    return n;
}

// What the four sprite deletes take: records made as one of the four sprite kinds, whatever
// their tag says now. Text sprites, buttons and sliders own more and have deletes of their own.
bool FreedBySpriteDelete(const void* record) {
    return lifetime::KindOf(record) <= stUserObject;
}

// The hooks of the kind a record was made as.
const KindHooks& MadeHooks(const void* record) {
    return HooksOf(lifetime::KindOf(record));
}

void ClearLayer(std::vector<void*>& layer) {
    if (layer.empty()) return;
    // The array goes first: a release routine finds the layer empty.
    std::vector<void*> records;
    records.swap(layer);
    for (void* record : records) {
        if (!record) continue;
        const KindHooks& hooks = MadeHooks(record);
        if (hooks.release) hooks.release(record);
        lifetime::RetireRecord(record, hooks.dispose);
    }
}

} // namespace

void* RegisterRecord(size_t size, uint8_t kind, uint8_t layer) {
    if (layer >= kLayerCount || size < sizeof(RecordHead)) return nullptr;
    std::vector<void*>& array = g_layers[layer];
    size_t index = 0;
    try {
        index = PlaceIndex(array);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    void* record = lifetime::NewRecord(size, kind);
    if (!record) return nullptr;
    RecordHead* head = Head(record);
    head->SpriteType = kind;
    head->Layer = layer;
    array[index] = record;
    head->Slot = &array[index];
    return record;
}

void RemoveRecord(void* record) {
    if (!record || lifetime::IsRetired(record)) return;
    void** slot = Head(record)->Slot;
    if (slot) *slot = nullptr;
    lifetime::RetireRecord(record, MadeHooks(record).dispose);
}

void SetKindHooks(uint8_t kind, KindHooks hooks) {
    if (kind < kKindCount) g_hooks[kind] = hooks;
}

const KindHooks& HooksOf(uint8_t kind) {
    static const KindHooks none{};
    return kind < kKindCount ? g_hooks[kind] : none;
}

size_t LayerLength(int layer) {
    return layer >= 0 && layer < kLayerCount ? g_layers[size_t(layer)].size() : 0;
}

void* LayerElement(int layer, size_t index) {
    if (layer < 0 || layer >= kLayerCount) return nullptr;
    const std::vector<void*>& array = g_layers[size_t(layer)];
    return index < array.size() ? array[index] : nullptr;
}

} // namespace krel::sprites

using namespace krel;
using namespace krel::sprites;

extern "C" {

KREL_API PEasySprite krelAddEasySprite(float X, float Y, uint8_t Layer) {
    auto* s = static_cast<PEasySprite>(RegisterRecord(sizeof(TEasySprite), stEasySprite, Layer));
    if (!s) return nullptr;
    s->X = X;
    s->Y = Y;
    s->Width = 0.5f;
    s->Height = 0.5f;
    return s;
}

KREL_API PSpriteEx krelAddSpriteEx(float X, float Y, uint8_t Layer) {
    auto* s = static_cast<PSpriteEx>(RegisterRecord(sizeof(TSpriteEx), stSpriteEx, Layer));
    if (!s) return nullptr;
    s->X = X;
    s->Y = Y;
    s->Color = TKRELColor{1, 1, 1, 1};
    s->LineWidth = 1;
    s->TexWidth = 1;
    s->TexHeight = 1;
    return s;
}

KREL_API PAnimSprite krelAddAnimSprite(float X, float Y, uint8_t Layer) {
    auto* s = static_cast<PAnimSprite>(RegisterRecord(sizeof(TAnimSprite), stAnimSprite, Layer));
    if (!s) return nullptr;
    s->X = X;
    s->Y = Y;
    s->ColorR = s->ColorG = s->ColorB = s->ColorA = 1;
    s->FramesX = 1;
    s->FramesY = 1;
    s->Reserved = 1;
    s->FrameDelay = -1;
    s->AnimType = atNone;
    s->LastFrameTime = EngineTime();
    return s;
}

KREL_API PUserObject krelAddUserObject(uint8_t Layer, TUserObjectProc Proc) {
    auto* s = static_cast<PUserObject>(RegisterRecord(sizeof(TUserObject), stUserObject, Layer));
    if (!s) return nullptr;
    s->Proc = Proc;
    return s;
}

// The four deletes are one: each takes a record made as any of the four sprite kinds (hidden by
// a tag of 7 or more too). Text sprites, buttons and sliders are left to their own deletes.
static void DeleteSprite(void* sprite) {
    if (sprite && FreedBySpriteDelete(sprite)) RemoveRecord(sprite);
}

KREL_API void krelDeleteEasySprite(PEasySprite Sprite) {
    DeleteSprite(Sprite);
}
KREL_API void krelDeleteSpriteEx(PSpriteEx Sprite) {
    DeleteSprite(Sprite);
}
KREL_API void krelDeleteAnimSprite(PAnimSprite Sprite) {
    DeleteSprite(Sprite);
}
KREL_API void krelDeleteUserObject(PUserObject Sprite) {
    DeleteSprite(Sprite);
}

KREL_API void krelChangeSpriteLayer(void* Sprite, uint8_t NewLayer) {
    // A record deleted during the running walk stays off the layers.
    if (!Sprite || NewLayer >= kLayerCount || lifetime::IsRetired(Sprite)) return;
    std::vector<void*>& array = g_layers[NewLayer];
    size_t index = 0;
    try {
        index = PlaceIndex(array); // rebinds the record too when it already sits here
    } catch (const std::bad_alloc&) {
        return;
    }
    RecordHead* head = Head(Sprite);
    if (head->Slot) *head->Slot = nullptr;
    array[index] = Sprite;
    head->Slot = &array[index];
    head->Layer = NewLayer;
}

KREL_API void krelClearLayer(uint8_t Layer) {
    if (Layer < kLayerCount) ClearLayer(g_layers[Layer]);
}

KREL_API void krelClearAllLayers(void) {
    for (auto& layer : g_layers)
        ClearLayer(layer);
}

KREL_API void krelSetZLevels(uint8_t FirstLayer, uint8_t Count) {
    TOutPort& port = outports::Current();
    port.FirstLayer = FirstLayer;
    port.LastLayer = uint8_t(int(FirstLayer) + int(Count) - 1);
}

} // extern "C"
