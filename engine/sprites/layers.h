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
// element (growing the layer by one when none is free), sets SpriteType, Layer and Slot.
// The caller then sets the kind's defaults. Returns nullptr when `layer` is not 0..31 or memory
// runs out; nothing is registered then.
void* RegisterRecord(size_t size, uint8_t kind, uint8_t layer);
// Takes a registered record off its layer and frees it. Its element becomes free.
void RemoveRecord(void* record);
// Frees a record block (deferred to the end of the layer being drawn while drawing runs).
void FreeRecord(void* record);

// Routines of a record kind owned by a later module. `draw` draws one record; `release` frees
// what the record owns besides its block (text copies, list entries) before the layer clear
// frees the block itself. Either may be nullptr.
struct KindHooks {
    void (*draw)(void* record) = nullptr;
    void (*release)(void* record) = nullptr;
};
// Installs the routines of kind `kind` (stTextSprite, stButtonSprite or kSliderSprite).
void SetKindHooks(uint8_t kind, KindHooks hooks);
const KindHooks& HooksOf(uint8_t kind);

// Current length of a layer's array (0 when empty) and its element `index` (nullptr when free
// or out of range). Layers outside 0..31 read as empty.
size_t LayerLength(int layer);
void* LayerElement(int layer, size_t index);

// Brackets the drawing of one layer: records freed in between (by a callback that runs while
// the layer is drawn) are released only at the end, so the drawing code never reads freed
// memory.
void BeginDrawing();
void EndDrawing();

} // namespace krel::sprites
