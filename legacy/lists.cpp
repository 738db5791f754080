// Passes over the legacy lists and the records retired during them.
#include "legacy/lists.h"

namespace krel::legacy {
namespace {

struct Retired {
    void* record;
    void (*release)(void*);
};

int g_passes = 0;
std::vector<Retired> g_retired;

} // namespace

void BeginPass() {
    ++g_passes;
}

void EndPass() {
    if (g_passes == 0 || --g_passes > 0) return;
    std::vector<Retired> retired;
    retired.swap(g_retired);
    for (const Retired& r : retired)
        r.release(r.record);
}

void Retire(void* record, void (*release)(void*)) {
    if (g_passes > 0) {
        try {
            g_retired.push_back({record, release});
            return;
        } catch (const std::bad_alloc&) {
            // No room to keep it: the walk may read it after this, so leak it rather than free it.
            return;
        }
    }
    release(record);
}

void FreeBlock(void* record) {
    std::free(record);
}

} // namespace krel::legacy
