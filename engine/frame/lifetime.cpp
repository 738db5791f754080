// Walks, the records retired during them, and the hidden header of list records.
#include "engine/frame/lifetime.h"

#include "engine/frame/address_set.h"

#include <cstdlib>
#include <new>
#include <vector>

namespace krel::lifetime {
namespace {

// What the engine keeps in front of a record. Its size keeps the record at the alignment that
// malloc gives.
struct alignas(alignof(std::max_align_t)) Header {
    uint8_t kind;
    bool retired;
    uint32_t listIndex;
    Place place;
};
static_assert(sizeof(Header) % alignof(std::max_align_t) == 0);

struct Retired {
    void* block;
    void (*release)(void*);
    bool record; // a record of NewRecord: its block goes after `release`
};

int g_depth = 0;
bool g_stopped = false;
uint32_t g_teardowns = 0;
// Kept between walks, so that a walk in the steady state allocates nothing.
std::vector<Retired> g_retired;
// Every record of NewRecord that is neither retired nor freed.
AddressSet g_live;

Header* HeaderOf(const void* record) {
    return const_cast<Header*>(static_cast<const Header*>(record) - 1);
}

void Free(const Retired& r) {
    if (r.release) r.release(r.block);
    if (r.record) std::free(HeaderOf(r.block));
}

void Queue(const Retired& r) {
    if (g_depth == 0) {
        Free(r);
        return;
    }
    try {
        g_retired.push_back(r);
    } catch (const std::bad_alloc&) {
        // A walk may still read it: kept.
    }
}

} // namespace

void BeginWalk() {
    ++g_depth;
}

void EndWalk() {
    if (g_depth == 0 || --g_depth > 0) return;
    g_stopped = false;
    // Nothing is queued while no walk runs: releasing retires at once.
    for (size_t i = 0; i < g_retired.size(); ++i)
        Free(g_retired[i]);
    g_retired.clear();
}

bool Walking() {
    return g_depth > 0;
}

void NoteTeardown() {
    ++g_teardowns;
    if (g_depth > 0) g_stopped = true;
}

bool Stopped() {
    return g_stopped;
}

uint32_t Teardowns() {
    return g_teardowns;
}

void Retire(void* block, void (*release)(void*)) {
    if (block) Queue(Retired{block, release, false});
}

void* NewRecord(size_t size, uint8_t kind) {
    if (size > SIZE_MAX - sizeof(Header)) return nullptr;
    auto* h = static_cast<Header*>(std::calloc(1, sizeof(Header) + size));
    if (!h) return nullptr;
    try {
        g_live.Insert(h + 1);
    } catch (const std::bad_alloc&) {
        std::free(h);
        return nullptr;
    }
    h->kind = kind;
    return h + 1;
}

void FreeRecord(void* record) {
    if (!record) return;
    g_live.Erase(record);
    std::free(HeaderOf(record));
}

bool IsLive(const void* p) {
    return g_live.Contains(p);
}

uint8_t KindOf(const void* record) {
    return HeaderOf(record)->kind;
}

bool IsRetired(const void* record) {
    return HeaderOf(record)->retired;
}

void RetireRecord(void* record, void (*dispose)(void*)) {
    if (!record || HeaderOf(record)->retired) return; // retired once only
    HeaderOf(record)->retired = true;
    g_live.Erase(record);
    Queue(Retired{record, dispose, true});
}

uint32_t ListIndex(const void* record) {
    return HeaderOf(record)->listIndex;
}

void SetListIndex(void* record, uint32_t index) {
    HeaderOf(record)->listIndex = index;
}

Place PlaceOf(const void* record) {
    return HeaderOf(record)->place;
}

void SetPlace(void* record, Place place) {
    HeaderOf(record)->place = place;
}

} // namespace krel::lifetime
