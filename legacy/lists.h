// The legacy build's lists of engine-owned records, and the passes during which records taken
// off a list are kept alive until the pass ends.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace krel::legacy {

// A pass over the lists that may call application code: the frame's drawing and the GUI's mouse
// handling. Records removed meanwhile (by that code) are freed when the outermost pass ends, so
// the walk never reads freed memory. Passes nest.
void BeginPass();
void EndPass();
// Frees a record with `release` now, or at the end of the running pass.
void Retire(void* record, void (*release)(void* record));
// `release` for records that own nothing but their block.
void FreeBlock(void* record);

// A list of records with the legacy list discipline: adding appends a zero-filled record;
// removing finds the record by a search from the start and moves the last entry into its
// place; clearing takes every record off in list order.
template <class Record>
class RecordList {
public:
    // A new zero-filled record at the end; nullptr when memory runs out.
    Record* Add() {
        auto* record = static_cast<Record*>(std::calloc(1, sizeof(Record)));
        if (!record) return nullptr;
        try {
            items_.push_back(record);
        } catch (const std::bad_alloc&) {
            std::free(record);
            return nullptr;
        }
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
    // Takes `record` off the list and retires it with `release`; nothing when it is not in it.
    void Delete(const Record* record, void (*release)(void* record)) {
        if (Remove(record)) Retire(const_cast<Record*>(record), release);
    }
    // Retires every record in list order with `release` and empties the list.
    void Clear(void (*release)(void* record)) {
        std::vector<Record*> items;
        items.swap(items_);
        for (Record* r : items)
            Retire(r, release);
    }
    size_t Size() const { return items_.size(); }
    Record* operator[](size_t i) const { return items_[i]; }
    bool Contains(const Record* record) const {
        for (const Record* r : items_)
            if (r == record) return true;
        return false;
    }

private:
    std::vector<Record*> items_;
};

} // namespace krel::legacy
