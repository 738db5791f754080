// Prints the engine's start-up time (krelInit to the first swapped frame) and the mean time of
// an empty frame. Not a test: figures to compare later work against.
// Usage: krel_bench_startup [frames]
#include "kestrel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point g_start;
Clock::time_point g_firstSwapped;
Clock::time_point g_last;
int g_frames = 0;
int g_wanted = 2000;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Called at the end of every frame, before its swap: the previous frame has been swapped.
void OnFrame(uint8_t) {
    ++g_frames;
    if (g_frames == 2) g_firstSwapped = Clock::now();
    if (g_frames == g_wanted + 2) {
        g_last = Clock::now();
        krelExit();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_wanted = std::max(10, std::atoi(argv[1]));
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(OnFrame), nullptr, nullptr};
    g_start = Clock::now();
    krelInit(optNoLog, &procs, 0, 0, 640, 480, "KestrelLib bench", 0);
    krelStart();
    std::printf("start-up (krelInit to first swapped frame): %.2f ms\n",
                Ms(g_firstSwapped - g_start));
    std::printf("empty frame (mean of %d, 640x480, no vsync): %.3f ms\n", g_wanted,
                Ms(g_last - g_firstSwapped) / g_wanted);
    return 0;
}
