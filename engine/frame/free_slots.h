// The free elements of a table indexed from 0, so that the lowest free one is found without
// searching the table: a bitmap of free elements under summary bitmaps (a bit of each level
// says whether a word of the level below has a free element). Finding, freeing and taking an
// element cost one word per level: 3 levels cover 262,144 elements, 4 levels 16 million.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace krel {

class FreeSlots {
public:
    static constexpr size_t kNone = SIZE_MAX;

    // Elements covered.
    size_t Size() const { return size_; }

    // Grows by one taken element at the end. Throws std::bad_alloc, leaving the set as it was
    // (a level that grew before another could not reads as taken elements past the size).
    void Append() {
        const size_t n = size_ + 1;
        if (LevelCount(n) != levels_.size()) {
            // A level more on top: made anew from the elements.
            std::vector<std::vector<uint64_t>> levels;
            levels.emplace_back(levels_.empty() ? std::vector<uint64_t>{} : levels_[0]);
            levels[0].resize(Words(n));
            Rebuild(levels, n);
            levels_.swap(levels);
        } else {
            size_t words = n;
            for (auto& level : levels_) {
                words = Words(words);
                if (level.size() < words) level.push_back(0);
            }
        }
        size_ = n;
    }

    // Drops every element and releases the memory.
    void Clear() {
        std::vector<std::vector<uint64_t>>().swap(levels_);
        size_ = 0;
    }

    bool IsFree(size_t i) const { return i < size_ && (levels_[0][i / 64] >> (i % 64) & 1) != 0; }

    void SetFree(size_t i) {
        if (i >= size_) return;
        for (auto& level : levels_) {
            uint64_t& word = level[i / 64];
            const bool wasEmpty = word == 0;
            word |= uint64_t(1) << (i % 64);
            if (!wasEmpty) return; // the levels above know the word has a free element
            i /= 64;
        }
    }

    void SetTaken(size_t i) {
        if (i >= size_) return;
        for (auto& level : levels_) {
            uint64_t& word = level[i / 64];
            word &= ~(uint64_t(1) << (i % 64));
            if (word != 0) return; // the word still has a free element
            i /= 64;
        }
    }

    // The lowest free element, kNone when none is free.
    size_t Lowest() const {
        if (levels_.empty() || levels_.back()[0] == 0) return kNone;
        size_t i = 0;
        for (size_t l = levels_.size(); l-- > 0;)
            i = i * 64 + size_t(std::countr_zero(levels_[l][i]));
        return i;
    }

private:
    static size_t Words(size_t bits) { return (bits + 63) / 64; }

    // Levels for n elements: the top level is a single word.
    static size_t LevelCount(size_t n) {
        if (n == 0) return 0;
        size_t count = 1;
        for (size_t words = Words(n); words > 1; words = Words(words))
            ++count;
        return count;
    }

    // Makes the summary levels above levels[0] (which covers n elements) anew.
    static void Rebuild(std::vector<std::vector<uint64_t>>& levels, size_t n) {
        levels.resize(LevelCount(n));
        for (size_t l = 1; l < levels.size(); ++l) {
            const std::vector<uint64_t>& below = levels[l - 1];
            std::vector<uint64_t>& level = levels[l];
            level.assign(Words(below.size()), 0);
            for (size_t w = 0; w < below.size(); ++w)
                if (below[w]) level[w / 64] |= uint64_t(1) << (w % 64);
        }
    }

    std::vector<std::vector<uint64_t>> levels_; // [0]: one bit per element, 1 = free
    size_t size_ = 0;
};

} // namespace krel
