// The lifetime of engine records that application code deletes while the engine is using them,
// shared by every module of both builds.
//
// The rule: a walk is anything of the engine that holds records while it calls application
// code (the frame, the window procedure, the GUI's mouse handling, an effect or short-effect
// pass). A record deleted or cleared during a walk leaves its lists at once, so nothing finds it
// any more, and is handed to Retire / RetireRecord, which free it when the outermost walk ends;
// outside a walk they free it at once. A teardown during a walk stops it: every walk checks
// Stopped() when application code returns to it and touches no record after that.
//
// Records that live on the engine's lists and that the application edits in place carry a
// hidden header in front of the zero-filled block the application sees (NewRecord): the kind
// the engine made the record as (the application may rewrite the record's own kind tag) and
// whether it has been retired.
#pragma once

#include <cstddef>
#include <cstdint>

namespace krel::lifetime {

// Walks nest; the end of the outermost one frees what was retired during it.
void BeginWalk();
void EndWalk();
// True while a walk runs.
bool Walking();

// A walk for the lifetime of a scope.
struct WalkScope {
    WalkScope() { BeginWalk(); }
    ~WalkScope() { EndWalk(); }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;
};

// Called by teardown. During a walk it makes Stopped() true until the outermost walk ends.
void NoteTeardown();
// True when the engine was torn down during the running walk: the walk ends at once.
bool Stopped();
// Teardowns since the library was loaded (a walk that must know whether one happened during a
// call of application code compares the counts before and after it).
uint32_t Teardowns();

// Frees `block` with `release` now, or when the outermost walk ends. Never fails: a block that
// cannot be queued is kept rather than freed under a walk.
void Retire(void* block, void (*release)(void* block));

// Kinds of the records that live on no layer (those on the layers are made as their sprite
// kind, 0 to 6).
constexpr uint8_t kEffectRecord = 0xE0;
constexpr uint8_t kTextureRecord = 0xE1;
constexpr uint8_t kFontRecord = 0xE2;

// A zero-filled record of `size` bytes behind a hidden header that holds `kind`; nil when
// memory runs out. The record is live until it is retired or freed.
void* NewRecord(size_t size, uint8_t kind = 0);
// Frees a record of NewRecord at once (header included); nil is ignored.
void FreeRecord(void* record);
// True when `p` is a record of NewRecord that has been neither retired nor freed. Reads nothing
// through `p`: any pointer may be asked about (nil, foreign, freed, whatever its block holds
// now). The functions below take live records, or retired ones that the running walk holds.
bool IsLive(const void* p);
// The kind the record was made as.
uint8_t KindOf(const void* record);
// True once the record has been retired (it is still readable until the outermost walk ends).
bool IsRetired(const void* record);
// Marks a record of NewRecord retired and retires it: `dispose` (may be nil) frees what the
// record owns besides its block, then the block is freed.
void RetireRecord(void* record, void (*dispose)(void* record));
// The position of a record in the list that holds it (LiveList), kept in its header.
uint32_t ListIndex(const void* record);
void SetListIndex(void* record, uint32_t index);
// Where a record of the layers sits (its layer and element), kept in its header: the record's
// own Slot and Layer fields are the application's to read and may have been overwritten (a
// record copied over another's takes its Slot too).
struct Place {
    uint8_t layer;
    uint32_t element;
};
Place PlaceOf(const void* record);
void SetPlace(void* record, Place place);

} // namespace krel::lifetime
