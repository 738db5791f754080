// Memory placed in the low 4 GiB of the address space.
#include "engine/platform/platform.h"

#include <sys/mman.h>

#include <cstdint>

namespace krel::plat {
namespace {

constexpr uint64_t kLimit = uint64_t(1) << 32;
// Where the kernel is asked to look first when it has no flag for the low region.
constexpr uintptr_t kHint = uintptr_t(0x10000000);

} // namespace

void* AllocateLow(size_t bytes) {
    if (bytes == 0 || bytes > kLimit) return nullptr;
#ifdef MAP_32BIT
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT;
    void* hint = nullptr;
#else
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS;
    void* hint = reinterpret_cast<void*>(kHint);
#endif
    void* p = mmap(hint, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (uint64_t(reinterpret_cast<uintptr_t>(p)) + bytes > kLimit) {
        munmap(p, bytes);
        return nullptr;
    }
    return p; // anonymous mappings come zero-filled
}

void FreeLow(void* block, size_t bytes) {
    if (block) munmap(block, bytes);
}

} // namespace krel::plat
