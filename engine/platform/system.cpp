// Time, threads, the executable's path, the kernel version, user dialogs and dynamic libraries.
#include "engine/platform/platform.h"
#include "engine/platform/testhooks.h"

#include <SDL2/SDL.h>

#include <dlfcn.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace krel::plat {
namespace {

// Atomic, so that a thread inside TickCount can load it while another thread replaces it.
std::atomic<uint32_t (*)()> g_tickSource{nullptr};
// Null selects the real dialog or tone. These are plain pointers, so set them only while no other
// thread can be in MessageBox or Beep.
void (*g_messageBox)(const char*, const char*) = nullptr;
void (*g_beep)(uint32_t, uint32_t) = nullptr;

// The cast wraps the count to 0 after 2^32 ms, about 49.7 days. Intervals have to be taken as
// unsigned 32-bit differences: 5 - 4294967291 still gives 10.
uint32_t MonotonicTicks() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return uint32_t(ms);
}

// Plays a sine tone through SDL's audio; false when no audio device can be opened.
bool PlayTone(uint32_t frequency, uint32_t ms) {
    // SDL counts subsystem starts, so each path after this one needs its own SDL_QuitSubSystem.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    // With no format changes allowed, SDL converts for the device, and the samples can be computed
    // from `want`.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Multiplied in 64 bits because 22050 * ms passes 32 bits from 194784 ms on; 100 ms gives 2205
    // samples.
    const uint32_t count = uint32_t(uint64_t(want.freq) * ms / 1000);
    std::vector<int16_t> samples(count);
    for (uint32_t i = 0; i < count; ++i)
        samples[i] = int16_t(8000.0 * std::sin(2.0 * M_PI * frequency * i / want.freq));
    SDL_QueueAudio(dev, samples.data(), Uint32(samples.size() * sizeof(int16_t)));
    SDL_PauseAudioDevice(dev, 0);
    // Queued audio plays in the background and closing the device drops the rest, so the caller is
    // held for the length of the tone.
    SDL_Delay(ms);
    SDL_CloseAudioDevice(dev);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return true;
}

// One lock and condition serve every sleeper, whatever word it watches, so a wake has to notify
// all of them.
std::mutex g_sleepLock;
std::condition_variable g_sleepWake;

// Set on the threads StartThread starts.
thread_local bool t_engineThread = false;

} // namespace

struct Thread {
    std::thread thread;
};

uint32_t TickCount() {
    // Loaded once, so a reset to null between the test and the call does no harm.
    uint32_t (*source)() = g_tickSource.load();
    return source ? source() : MonotonicTicks();
}

void Sleep(uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    // Split so that tv_nsec stays below one second, as nanosleep requires: 1500 ms becomes 1 s and
    // 500000000 ns.
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // A signal cuts the sleep short and leaves the remaining time in `ts`, so the next round
    // sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

Thread* StartThread(void (*fn)(void*), void* arg) {
    // Covers a failed allocation or thread start; an exception that escapes `fn` on the new thread
    // still ends the process.
    try {
        return new Thread{std::thread([fn, arg] {
            t_engineThread = true;
            fn(arg);
        })};
    } catch (...) {
        return nullptr;
    }
}

bool OnEngineThread() {
    return t_engineThread;
}

void JoinThread(Thread* thread) {
    if (!thread) return;
    // A thread cannot join itself, so it detaches; deleting a std::thread that is still joinable
    // would end the process.
    if (thread->thread.get_id() == std::this_thread::get_id())
        thread->thread.detach();
    else if (thread->thread.joinable())
        thread->thread.join();
    delete thread;
}

bool SleepWhile(const std::atomic<uint64_t>& word, uint64_t expected, uint32_t ms) {
    std::unique_lock<std::mutex> lock(g_sleepLock);
    // The word is tested before the first wait, so a change already made returns true at once;
    // false means the time ran out with the word still as expected.
    return g_sleepWake.wait_for(lock, std::chrono::milliseconds(ms),
                                [&] { return word.load() != expected; });
}

void WakeSleepers() {
    // Taking the lock orders the change before any sleeper's next look at its word.
    std::lock_guard<std::mutex> lock(g_sleepLock);
    g_sleepWake.notify_all();
}

std::string ExecutablePath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    // readlink adds no terminating zero, so the length comes from `n`.
    std::string path(buf, size_t(n));
    if (path.size() > 255) path.resize(255);
    return path;
}

void KernelVersion(int& major, int& minor) {
    major = minor = 0;
    utsname u;
    // A release such as "6.8.0-generic" gives 6 and 8; if uname fails, both stay 0.
    if (uname(&u) == 0) std::sscanf(u.release, "%d.%d", &major, &minor);
}

void MessageBox(const char* text, const char* caption) {
    if (g_messageBox) {
        g_messageBox(text, caption);
        return;
    }
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) != 0)
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

void Beep(uint32_t frequency, uint32_t ms) {
    if (g_beep) {
        g_beep(frequency, ms);
        return;
    }
    if (!PlayTone(frequency, ms)) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

void* LoadLibrary(const char* name) {
    // RTLD_NOW makes unresolved symbols fail the load here instead of at a later call.
    return name ? dlopen(name, RTLD_NOW | RTLD_LOCAL) : nullptr;
}

void* GetProcAddress(void* library, const char* name) {
    // The null test matters: glibc's dlsym takes a null handle as a search of the global symbols.
    return library && name ? dlsym(library, name) : nullptr;
}

void FreeLibrary(void* library) {
    if (library) dlclose(library);
}

namespace test {

void SetTickSource(uint32_t (*source)()) {
    g_tickSource = source;
}
void SetMessageBoxHandler(void (*handler)(const char*, const char*)) {
    g_messageBox = handler;
}
void SetBeepHandler(void (*handler)(uint32_t, uint32_t)) {
    g_beep = handler;
}

} // namespace test
} // namespace krel::plat
