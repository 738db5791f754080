// The legacy build's lists of engine-owned records. Their records follow the engine's lifetime
// rule (engine/frame/lifetime.h): a record taken off a list during a walk is freed when the
// outermost walk ends.
#pragma once

#include "engine/frame/lifetime.h"

#include <cstddef>
#include <new>
#include <vector>

namespace krel::legacy {

// A list of records with the legacy list discipline: adding appends a zero-filled record;
// removing finds the record by a search from the start and moves the last entry into its
// place; clearing takes every record off in list order.
template <class Record>
class RecordList {
public:
    // A new zero-filled record at the end; nullptr when memory runs out.
    Record* Add() {
        try {
            items_.reserve(items_.size() + 1);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        auto* record = static_cast<Record*>(lifetime::NewRecord(sizeof(Record)));
        if (record) items_.push_back(record);
        return record;
    }
    // Takes `record` off the list; false (and nothing changed) when it is not in it. The caller
    // retires it.
    bool Remove(const Record* record) {
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i] != record) continue;
            items_[i] = items_.back();
            items_.pop_back();
            return true;
        }
        return false;
    }
    // Takes `record` off the list and retires it; `dispose` (may be nil) frees what it owns
    // besides its block. Nothing when it is not in the list.
    void Delete(const Record* record, void (*dispose)(void* record)) {
        if (Remove(record)) lifetime::RetireRecord(const_cast<Record*>(record), dispose);
    }
    // Retires every record in list order and empties the list.
    void Clear(void (*dispose)(void* record)) {
        std::vector<Record*> items;
        items.swap(items_);
        for (Record* r : items)
            lifetime::RetireRecord(r, dispose);
    }
    size_t Size() const { return items_.size(); }
    Record* operator[](size_t i) const { return items_[i]; }
    bool Contains(const Record* record) const {
        for (const Record* r : items_)
            if (r == record) return true;
        return false;
    }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<Record*> items_;
};

} // namespace krel::legacy
