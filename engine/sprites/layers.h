// The layer table: 32 layers of record pointers, the registration shared by every record kind
// that lives on a layer, and the hooks through which later modules (text sprites, buttons,
// sliders) take part in drawing and clearing.
#pragma once

#include "kestrel.h"

#include <cstddef>
#include <cstdint>

namespace krel::sprites {

constexpr int kLayerCount = 32;

// Kind tag of a slider record: one past the last enumerator of TSpriteType.
constexpr uint8_t kSliderSprite = 6;
// Number of kind tags that select a drawing routine; records tagged at or above it are skipped.
constexpr uint8_t kKindCount = 7;

// The first seven fields that every record on a layer starts with.
struct RecordHead {
    TSpriteType SpriteType;
    void** Slot;
    float X;
    float Y;
    float Width;
    float Height;
    uint8_t Layer;
};

// Registers a new zero-filled record of `size` bytes on `layer`: takes the layer's lowest free
// element (growing the layer by one when none is free), sets SpriteType, Layer and Slot, and
// keeps `kind` in the record's hidden header (lifetime.h), where the application cannot change
// it. The caller then sets the kind's defaults. Returns nullptr when `layer` is not 0..31 or
// memory runs out; nothing is registered then.
void* RegisterRecord(size_t size, uint8_t kind, uint8_t layer);
// Takes a registered record off its layer and retires it (freed at once, or when the running
// walk ends) with its kind's dispose routine. The kind's delete takes it off its other lists
// first.
void RemoveRecord(void* record);

// Routines of a record kind owned by a later module. `draw` draws one record (chosen by the
// record's SpriteType, as drawing goes by the tag); `release` takes a record that a layer clear
// removes off the kind's other lists, at once; `dispose` frees what the record owns besides its
// block, when the block is freed. These two are chosen by the kind the record was made as. Any
// may be nullptr.
struct KindHooks {
    void (*draw)(void* record) = nullptr;
    void (*release)(void* record) = nullptr;
    void (*dispose)(void* record) = nullptr;
};
// Installs the routines of kind `kind` (stTextSprite, stButtonSprite or kSliderSprite).
void SetKindHooks(uint8_t kind, KindHooks hooks);
const KindHooks& HooksOf(uint8_t kind);

// Current length of a layer's array (0 when empty) and its element `index` (nullptr when free
// or out of range). Layers outside 0..31 read as empty.
size_t LayerLength(int layer);
void* LayerElement(int layer, size_t index);

} // namespace krel::sprites
