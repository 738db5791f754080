// A list of engine records (lifetime::NewRecord) with the discipline every list of both builds
// keeps: a record is appended at the end, and one taken off leaves its place to the last entry.
// Each record keeps its position in its hidden header, so finding and removing it costs the
// same however long the list is. A pointer that is not a live record of the list (nil, foreign,
// freed, or a record of another list, whatever its block holds now) is found not to be one
// without being read through.
#pragma once

#include "engine/frame/lifetime.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace krel {

template <class Record>
class LiveList {
public:
    // Room for one more entry (growing geometrically, so that appending stays cheap). Throws
    // std::bad_alloc.
    void Reserve() {
        if (items_.size() == items_.capacity())
            items_.reserve(items_.empty() ? 16 : 2 * items_.size());
    }
    // Appends a live record of NewRecord. Throws std::bad_alloc unless room was reserved.
    void Append(Record* record) {
        items_.push_back(record);
        lifetime::SetListIndex(record, uint32_t(items_.size() - 1));
    }
    bool Contains(const void* p) const {
        if (!lifetime::IsLive(p)) return false;
        const uint32_t i = lifetime::ListIndex(p);
        return i < items_.size() && items_[i] == p;
    }
    // Takes `p` off the list, the last entry moving into its place; false (and nothing
    // changed) when it is not on it.
    bool Remove(const void* p) {
        if (!Contains(p)) return false;
        const uint32_t i = lifetime::ListIndex(p);
        items_[i] = items_.back();
        lifetime::SetListIndex(items_[i], i);
        items_.pop_back();
        return true;
    }
    // Takes every record off; they are returned in list order.
    std::vector<Record*> TakeAll() {
        std::vector<Record*> items;
        items.swap(items_);
        return items;
    }

    size_t Size() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    Record* operator[](size_t i) const { return items_[i]; }
    const std::vector<Record*>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<Record*> items_;
};

} // namespace krel
