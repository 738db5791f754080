// A set of block addresses that answers "is this one of them" in constant time without reading
// the block: the engine asks it about pointers an application hands back, which may be foreign
// or freed. Open addressing with linear probing; a removal shifts the rest of its run back, so
// that adding and removing in turn never degrades the table or makes it rehash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace krel {

class AddressSet {
public:
    size_t Size() const { return count_; }

    bool Contains(const void* p) const {
        if (!p || slots_.empty()) return false;
        const uintptr_t key = reinterpret_cast<uintptr_t>(p);
        for (size_t i = Home(key);; i = Next(i)) {
            if (slots_[i] == key) return true;
            if (slots_[i] == 0) return false;
        }
    }

    // Adds `p` (not nil). Throws std::bad_alloc when the table must grow and cannot, leaving
    // the set as it was.
    void Insert(const void* p) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Place(reinterpret_cast<uintptr_t>(p));
    }

    // Removes `p`; nothing when it is not in the set.
    void Erase(const void* p) {
        if (!p || slots_.empty()) return;
        const uintptr_t key = reinterpret_cast<uintptr_t>(p);
        size_t hole = Home(key);
        while (slots_[hole] != key) {
            if (slots_[hole] == 0) return;
            hole = Next(hole);
        }
        // Moves back every later key of the run that may not stand past the hole.
        for (size_t i = Next(hole); slots_[i] != 0; i = Next(i)) {
            const size_t home = Home(slots_[i]);
            // Found from its home without passing the hole: it stays.
            const bool stays = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (stays) continue;
            slots_[hole] = slots_[i];
            hole = i;
        }
        slots_[hole] = 0;
        --count_;
    }

    // Empties the set and releases its memory.
    void Clear() {
        std::vector<uintptr_t>().swap(slots_);
        count_ = 0;
        shift_ = 64;
    }

private:
    size_t Mask() const { return slots_.size() - 1; }
    size_t Next(size_t i) const { return (i + 1) & Mask(); }
    size_t Home(uintptr_t key) const {
        // Fibonacci hashing: the top bits of the product, which every bit of the address mixes
        // into (the low bits of aligned blocks are all zero).
        return size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    void Place(uintptr_t key) {
        size_t i = Home(key);
        while (slots_[i] != 0) {
            if (slots_[i] == key) return;
            i = Next(i);
        }
        slots_[i] = key;
        ++count_;
    }

    void Grow() {
        std::vector<uintptr_t> old(slots_.empty() ? 16 : slots_.size() * 2, 0);
        old.swap(slots_);
        shift_ = 64;
        for (size_t n = slots_.size(); n > 1; n /= 2)
            --shift_;
        count_ = 0;
        for (uintptr_t key : old)
            if (key != 0) Place(key);
    }

    std::vector<uintptr_t> slots_; // 0: empty; the size is a power of two
    size_t count_ = 0;
    unsigned shift_ = 64; // 64 - log2(slots_.size())
};

} // namespace krel
