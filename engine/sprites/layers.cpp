// The layer table and the sprite registry: 32 growable arrays of record pointers, each record
// pointing back at its element through Slot; adding, deleting, moving and clearing records;
// the layer range of the current out port.
#include "engine/sprites/layers.h"

#include "engine/frame/current_outports.h"
#include "engine/frame/frame.h"
#include "engine/frame/free_slots.h"
#include "engine/frame/lifetime.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace krel::sprites {
namespace {

// A layer's array, and which of its elements are free. An empty array is an empty layer; a
// nullptr element is a free slot, and only those are marked in `free`.
struct Layer {
    std::vector<void*> elements;
    FreeSlots free;
};
std::array<Layer, kLayerCount> g_layers;
std::array<KindHooks, kKindCount> g_hooks{};

static_assert(offsetof(RecordHead, Slot) == offsetof(TEasySprite, Slot));
static_assert(offsetof(RecordHead, Layer) == offsetof(TEasySprite, Layer));
static_assert(offsetof(TSpriteEx, Layer) == offsetof(TEasySprite, Layer));
static_assert(offsetof(TAnimSprite, Layer) == offsetof(TEasySprite, Layer));
static_assert(offsetof(TUserObject, Layer) == offsetof(TEasySprite, Layer));

RecordHead* Head(void* record) {
    return static_cast<RecordHead*>(record);
}

// Points every record of the layer back at the element that holds it.
void RebindSlots(std::vector<void*>& elements) {
    for (void*& element : elements)
        if (element) Head(element)->Slot = &element;
}

// The lowest free element of `layer`, or a new last one when none is free; either is marked
// taken, and the caller stores a record in it. The array may move while growing; every record
// on it is then rebound. Throws std::bad_alloc, leaving the layer as it was.
size_t PlaceIndex(Layer& layer) {
    const size_t free = layer.free.Lowest();
    if (free != FreeSlots::kNone) {
        layer.free.SetTaken(free);
        return free;
    }
    std::vector<void*>& elements = layer.elements;
    const size_t n = elements.size();
    if (n >= UINT32_MAX) throw std::bad_alloc();     // a header keeps the index in 32 bits
    if (layer.free.Size() == n) layer.free.Append(); // one taken element more
    void* const* before = elements.data();
    elements.push_back(nullptr);
    if (elements.data() != before) RebindSlots(elements);
    return n;
}

// Empties the element that holds `record` and marks it free. The record's header says where it
// is. The application may have emptied the element itself through Slot; one that holds another
// record is left alone.
void FreeElement(const void* record) {
    const lifetime::Place place = lifetime::PlaceOf(record);
    if (place.layer >= kLayerCount) return;
    Layer& layer = g_layers[place.layer];
    if (place.element >= layer.elements.size()) return;
    void*& element = layer.elements[place.element];
    if (element != record && element != nullptr) return;
    element = nullptr;
    layer.free.SetFree(place.element);
}

// Stores `record` in element `index` of layer `layer` and says so in its header and its fields.
void PutElement(void* record, uint8_t layer, size_t index) {
    std::vector<void*>& elements = g_layers[layer].elements;
    elements[index] = record;
    lifetime::SetPlace(record, lifetime::Place{layer, uint32_t(index)});
    RecordHead* head = Head(record);
    head->Slot = &elements[index];
    head->Layer = layer;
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

void ClearLayer(Layer& layer) {
    if (layer.elements.empty()) return;
    // The array goes first: a release routine finds the layer empty.
    std::vector<void*> records;
    records.swap(layer.elements);
    layer.free.Clear();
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
    Layer& target = g_layers[layer];
    void* record = lifetime::NewRecord(size, kind);
    if (!record) return nullptr;
    size_t index = 0;
    try {
        index = PlaceIndex(target);
    } catch (const std::bad_alloc&) {
        lifetime::FreeRecord(record);
        return nullptr;
    }
    Head(record)->SpriteType = kind;
    PutElement(record, layer, index);
    return record;
}

void RemoveRecord(void* record) {
    if (!record || lifetime::IsRetired(record)) return;
    FreeElement(record);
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
    return layer >= 0 && layer < kLayerCount ? g_layers[size_t(layer)].elements.size() : 0;
}

void* LayerElement(int layer, size_t index) {
    if (layer < 0 || layer >= kLayerCount) return nullptr;
    const std::vector<void*>& array = g_layers[size_t(layer)].elements;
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
// A pointer that is no live record (foreign, freed, deleted already) is ignored.
static void DeleteSprite(void* sprite) {
    if (lifetime::IsLive(sprite) && FreedBySpriteDelete(sprite)) RemoveRecord(sprite);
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
    // Only live records of the layers move: one deleted during the running walk stays off them,
    // and a pointer that is no such record is ignored.
    if (NewLayer >= kLayerCount || !lifetime::IsLive(Sprite) ||
        lifetime::KindOf(Sprite) >= kKindCount)
        return;
    Layer& target = g_layers[NewLayer];
    size_t index = 0;
    try {
        index = PlaceIndex(target); // rebinds the record too when it already sits here
    } catch (const std::bad_alloc&) {
        return;
    }
    FreeElement(Sprite);
    PutElement(Sprite, NewLayer, index);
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
