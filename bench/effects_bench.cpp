// Prints the mean frame time and the heap allocations per steady-state frame of two effect
// scenes: 500 textured particles of half-size 0.5 rising like smoke, and 20 lightning bolts;
// and, for comparison, of an empty frame (what the main loop, the frame and the GL driver
// allocate without effects). Not a test: figures to compare later work against.
// Usage: krel_bench_effects [frames per scene]
#include "kestrel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <execinfo.h>
#include <link.h>

// Every heap allocation of the process (the engine's, the C++ library's and the driver's)
// passes through these; counted while a scene is timed, and attributed to the engine when the
// engine's code is the caller of the allocator or of operator new. Not under AddressSanitizer,
// which brings its own allocator.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<long> g_engineAllocations{0};
uintptr_t g_engineStart = 0, g_engineEnd = 0; // the engine library's mapped segments
thread_local bool t_inCount = false;

bool InEngine(void* address) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    return a >= g_engineStart && a < g_engineEnd;
}

[[maybe_unused]] void Count() {
    if (!g_counting.load(std::memory_order_relaxed) || t_inCount) return;
    t_inCount = true;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // Frames: this function, the allocator, then its caller (or operator new and its caller).
    void* frames[4];
    const int n = backtrace(frames, 4);
    if ((n > 2 && InEngine(frames[2])) || (n > 3 && InEngine(frames[3])))
        g_engineAllocations.fetch_add(1, std::memory_order_relaxed);
    t_inCount = false;
}

int FindEngine(dl_phdr_info* info, size_t, void*) {
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libKestrelLib")) return 0;
    uintptr_t low = UINTPTR_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        low = std::min<uintptr_t>(low, info->dlpi_addr + ph.p_vaddr);
        high = std::max<uintptr_t>(high, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
    }
    g_engineStart = low;
    g_engineEnd = high;
    return 1;
}

// Locates the engine library and loads what backtrace needs before anything is counted.
void PrepareCounting() {
    dl_iterate_phdr(FindEngine, nullptr);
    void* frames[4];
    backtrace(frames, 4);
}
} // namespace
#if !defined(__SANITIZE_ADDRESS__)
#define KREL_COUNTS_ALLOCATIONS 1
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* malloc(size_t n) {
    Count();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    Count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    Count();
    return __libc_realloc(p, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    Count();
    void* p = __libc_memalign(alignment, n);
    if (!p) return 12; // ENOMEM
    *out = p;
    return 0;
}
}
#else
#define KREL_COUNTS_ALLOCATIONS 0
#endif

namespace {

using Clock = std::chrono::steady_clock;

enum class Scene { Empty, Smoke, Lightning, Done };
const char* const kNames[] = {"empty frame", "smoke particles 500", "lightning bolts 20"};
constexpr int kWarmUp = 60;

int g_framesPerScene = 300;
Scene g_scene = Scene::Empty;
int g_frame = 0;
Clock::time_point g_start;
PTexture g_puff = nullptr;
std::vector<PUserObject> g_owners;

float Unit() {
    return float(std::rand()) / float(RAND_MAX);
}

// A soft white puff: alpha falls from the centre to the rim.
PTexture MakePuff() {
    const int n = 32;
    std::vector<uint8_t> px(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            uint8_t* p = &px[(size_t(y) * n + x) * 4];
            const float dx = (x + 0.5f) / n - 0.5f, dy = (y + 0.5f) / n - 0.5f;
            const float a = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy) * 2);
            p[0] = p[1] = p[2] = 220;
            p[3] = uint8_t(a * 255);
        }
    return krelAddDirectTexture(px.data(), uint32_t(px.size()), n, n, 32, tfLinear, tmModulate,
                                tcqNone, 1);
}

// Keeps every particle of the pool alive: a dead one is born again at the bottom, rising.
void Smoke(TParticle* particles, uint32_t count, uint32_t time, uint32_t*) {
    for (uint32_t i = 0; i < count; ++i) {
        TParticle& p = particles[i];
        if (p.Alive) continue;
        p.Alive = 1;
        p.BirthTime = time - uint32_t(Unit() * 2000); // spread the ages out from the start
        p.Life = 2500 + uint32_t(Unit() * 1000);
        p.Pos = krelPoint(1.5f + Unit(), 3.2f);
        p.Velocity = krelPoint((Unit() - 0.5f) * 0.0002f, -0.0009f - Unit() * 0.0003f);
        p.Accel = krelPoint(0, 0);
        p.Scale = 0.6f;
        p.ScaleSpeed = 0.0003f;
        p.Angle = Unit() * 360;
        p.AngleSpeed = (Unit() - 0.5f) * 0.05f;
    }
}

void Build(Scene scene) {
    krelClearLayer(0);
    krelClearEffects();
    g_owners.clear();
    std::srand(1);
    if (scene == Scene::Smoke) {
        PUserObject o = krelAddUserObject(0, nullptr);
        o->UseEffects = 1;
        PEffect e = krelAddParticles(Smoke, nullptr, 0.5f, 16, 500, 0, g_puff);
        e->Emitting = 1;
        e->FadeOut = 1;
        o->Effects[0] = e;
    } else if (scene == Scene::Lightning) {
        for (int i = 0; i < 20; ++i) {
            PUserObject o = krelAddUserObject(0, nullptr);
            o->UseEffects = 1;
            const float y = 0.1f + 2.8f * float(i) / 19;
            PEffect e = krelAddThor(1, 2, 0.5f, 0.15f, 3.8f, 0, krelPoint(0.1f, y), 100, 24);
            e->Branches[0].LineWidth = 2;
            o->Effects[0] = e;
        }
    }
}

// End of every frame: the scene's frames are timed and counted from the end of its warm-up.
void OnFrame(uint8_t) {
    ++g_frame;
    if (g_frame == kWarmUp) {
        g_allocations = 0;
        g_engineAllocations = 0;
        g_counting = true;
        g_start = Clock::now();
    }
    if (g_frame < kWarmUp + g_framesPerScene) return;
    g_counting = false;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - g_start).count() /
                      g_framesPerScene;
    if (KREL_COUNTS_ALLOCATIONS)
        std::printf("%-20s %8.3f ms per frame; heap allocations per frame: %6.2f by the engine, "
                    "%7.2f in all\n",
                    kNames[int(g_scene)], ms, double(g_engineAllocations.load()) / g_framesPerScene,
                    double(g_allocations.load()) / g_framesPerScene);
    else
        std::printf("%-20s %8.3f ms per frame\n", kNames[int(g_scene)], ms);
    std::fflush(stdout);
    g_frame = 0;
    g_scene = Scene(int(g_scene) + 1);
    if (g_scene == Scene::Done) {
        krelExit();
        return;
    }
    Build(g_scene);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_framesPerScene = std::max(10, std::atoi(argv[1]));
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(OnFrame), nullptr, nullptr};
    if (!krelInit(optNoLog, &procs, 0, 0, 640, 480, "KestrelLib effects bench", 0)) return 1;
    PrepareCounting();
    g_puff = MakePuff();
    Build(g_scene);
    std::printf("640x480, no vsync, mean of %d frames per scene after %d frames of warm-up\n",
                g_framesPerScene, kWarmUp);
    krelStart();
    return 0;
}
