// Heap allocation counter for the benchmark programs, loaded with LD_PRELOAD. It takes the
// place of malloc and its relatives, forwards every call to the C library and, between
// krel_bench_allocs_begin and krel_bench_allocs_end, counts:
//   all            allocations of every thread (the driver's rasteriser threads included);
//   render thread  allocations of the thread that called begin;
//   engine         those of the render thread requested by the engine library's own code:
//                  the first frame of the call stack outside the C and C++ runtime libraries
//                  lies in the engine library (a container growing inside the engine counts,
//                  an allocation inside SDL, Xlib or the GL driver does not).
// The programs find the two entry points with dlsym; without the preload they count nothing.
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

struct Range {
    uintptr_t begin = 0, end = 0;
};
constexpr int kMaxRanges = 32;

// Code ranges of the libraries whose frames are skipped (runtime) and of the engine.
struct Ranges {
    Range runtime[kMaxRanges];
    int runtimeCount = 0;
    Range engine[kMaxRanges];
    int engineCount = 0;
};

Ranges g_ranges;
std::atomic<bool> g_active{false};
pthread_t g_renderThread;
std::atomic<uint64_t> g_all{0};
uint64_t g_render = 0;
uint64_t g_engine = 0;
thread_local bool t_inCounter = false;

bool In(const Range* ranges, int count, uintptr_t address) {
    for (int i = 0; i < count; ++i)
        if (address >= ranges[i].begin && address < ranges[i].end) return true;
    return false;
}

bool IsRuntime(const char* name) {
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    for (const char* prefix :
         {"libc.so", "libstdc++", "libgcc_s", "libm.so", "libkrel_bench_allocs"})
        if (std::strncmp(base, prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

struct ScanState {
    uintptr_t engineBase;
};

int CollectRanges(dl_phdr_info* info, size_t, void* data) {
    const auto* state = static_cast<const ScanState*>(data);
    const bool engine = state->engineBase != 0 && info->dlpi_addr == state->engineBase;
    const bool runtime = info->dlpi_name && IsRuntime(info->dlpi_name);
    if (!engine && !runtime) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
        const Range r{info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz};
        if (engine && g_ranges.engineCount < kMaxRanges)
            g_ranges.engine[g_ranges.engineCount++] = r;
        if (runtime && g_ranges.runtimeCount < kMaxRanges)
            g_ranges.runtime[g_ranges.runtimeCount++] = r;
    }
    return 0;
}

void Count() {
    if (!g_active.load(std::memory_order_relaxed)) return;
    g_all.fetch_add(1, std::memory_order_relaxed);
    if (!pthread_equal(pthread_self(), g_renderThread) || t_inCounter) return;
    t_inCounter = true;
    ++g_render;
    void* frames[32];
    const int n = backtrace(frames, 32);
    for (int i = 0; i < n; ++i) {
        const auto address = reinterpret_cast<uintptr_t>(frames[i]);
        if (In(g_ranges.runtime, g_ranges.runtimeCount, address)) continue;
        if (In(g_ranges.engine, g_ranges.engineCount, address)) ++g_engine;
        break;
    }
    t_inCounter = false;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void krel_bench_allocs_begin(const void* engineCode) {
    g_active = false;
    // The unwinder loads itself on first use: before counting starts.
    void* warm[4];
    backtrace(warm, 4);
    g_ranges = Ranges{};
    ScanState state{0};
    Dl_info info{};
    if (engineCode && dladdr(engineCode, &info)) state.engineBase = uintptr_t(info.dli_fbase);
    dl_iterate_phdr(CollectRanges, &state);
    g_renderThread = pthread_self();
    g_all = 0;
    g_render = 0;
    g_engine = 0;
    g_active = true;
}

__attribute__((visibility("default"))) void
krel_bench_allocs_end(uint64_t* engine, uint64_t* renderThread, uint64_t* all) {
    g_active = false;
    *engine = g_engine;
    *renderThread = g_render;
    *all = g_all.load();
}

__attribute__((visibility("default"))) void* malloc(size_t size) {
    Count();
    return __libc_malloc(size);
}

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
    Count();
    return __libc_calloc(count, size);
}

__attribute__((visibility("default"))) void* realloc(void* block, size_t size) {
    Count();
    return __libc_realloc(block, size);
}

__attribute__((visibility("default"))) void* memalign(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

__attribute__((visibility("default"))) int posix_memalign(void** out, size_t alignment,
                                                          size_t size) {
    Count();
    void* p = __libc_memalign(alignment, size);
    if (!p) return 12; // ENOMEM
    *out = p;
    return 0;
}

} // extern "C"
