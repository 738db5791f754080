// The legacy build's lists of engine-owned records. Their records follow the engine's lifetime
// rule (engine/frame/lifetime.h): a record taken off a list during a walk is freed when the
// outermost walk ends.
#pragma once

#include "engine/frame/lifetime.h"
#include "engine/frame/live_list.h"

#include <cstddef>
#include <new>
#include <vector>

namespace krel::legacy {

// A list of records with the legacy list discipline: adding appends a zero-filled record;
// removing takes the record off and moves the last entry into its place; clearing takes every
// record off in list order. Finding a record costs the same however long the list is
// (LiveList).
template <class Record>
class RecordList : public LiveList<Record> {
public:
    // A new zero-filled record at the end; nullptr when memory runs out.
    Record* Add() {
        try {
            this->Reserve();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        auto* record = static_cast<Record*>(lifetime::NewRecord(sizeof(Record)));
        if (record) this->Append(record);
        return record;
    }
    // Takes `record` off the list and retires it; `dispose` (may be nil) frees what it owns
    // besides its block. Nothing when it is not in the list.
    void Delete(const Record* record, void (*dispose)(void* record)) {
        if (this->Remove(record)) lifetime::RetireRecord(const_cast<Record*>(record), dispose);
    }
    // Retires every record in list order and empties the list.
    void Clear(void (*dispose)(void* record)) {
        for (Record* r : this->TakeAll())
            lifetime::RetireRecord(r, dispose);
    }
};

} // namespace krel::legacy
