// The set of record addresses: membership against a model under random insertions and
// removals that wrap around the table and shift runs back.
#include "engine/frame/address_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

const void* At(uintptr_t a) {
    return reinterpret_cast<const void*>(a);
}

TEST(AddressSet, AnswersAsAModelUnderRandomInsertionsAndRemovals) {
    // Random 16-byte aligned addresses, as blocks are: a small pool keeps the table small, so
    // that runs often wrap round its end; a large one makes it grow several times.
    for (const size_t pool : {size_t(15), size_t(3000)}) {
        krel::AddressSet set;
        std::set<uintptr_t> model;
        std::mt19937_64 random(3);
        std::vector<uintptr_t> addresses;
        for (size_t i = 0; i < pool; ++i)
            addresses.push_back(uintptr_t(random() & 0x7FFFFFFFFFF0ull) | 0x10);
        const auto address = [&] { return addresses[random() % pool]; };
        for (int step = 0; step < 200000; ++step) {
            const uintptr_t a = address();
            if (random() % 100 < (step < 100000 ? 60u : 40u)) {
                set.Insert(At(a));
                model.insert(a);
            } else {
                set.Erase(At(a));
                model.erase(a);
            }
            ASSERT_EQ(set.Size(), model.size());
            if (step % (pool < 100 ? 7 : 997) != 0) continue;
            for (uintptr_t b : addresses)
                ASSERT_EQ(set.Contains(At(b)), model.count(b) == 1) << step;
        }
        EXPECT_FALSE(set.Contains(nullptr));
        set.Clear();
        EXPECT_FALSE(set.Contains(At(addresses[0])));
        EXPECT_EQ(set.Size(), 0u);
    }
}

} // namespace
