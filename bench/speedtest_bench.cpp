// Prints the speed test's figures on this machine: the time from the program's start to its
// first swapped frame (window and context, pack, font, slider, particles and text included),
// and its frame time with the default alpha threshold once the smoke column has built up.
// The demo itself is measured: its source is compiled into this program with its main renamed,
// and the engine calls it makes that matter here pass through the wrappers below. Not a test.
// Run it where the demo runs, e.g. in a virtual X server of the demo's 1024 x 768:
//   xvfb-run -s "-screen 0 1024x768x24" build/bench/krel_bench_speedtest [seconds]
#include "kestrel.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int SpeedTestMain(void);

namespace {

using Clock = std::chrono::steady_clock;

// Particles live 3 s: from then on the column holds as many as it ever will.
constexpr double kWarmUpMs = 3500;
double g_measureMs = 10000;

Clock::time_point g_start, g_initDone, g_fontStart, g_fontDone, g_loopStart, g_firstSwapped;
std::vector<double> g_frameMs; // intervals between the ends of successive frames
Clock::time_point g_previousEnd;
int g_frames = 0;
int g_width = 0, g_height = 0; // the main out port's viewport while measured

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The library's own definition of an exported function that this program wraps.
template <typename F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// End of every frame, before its swap: the previous frame has been swapped.
void OnFrame(uint8_t) {
    const Clock::time_point now = Clock::now();
    ++g_frames;
    if (g_frames == 2) {
        g_firstSwapped = now;
        g_width = krelGetMainOutPort()->Width;
        g_height = krelGetMainOutPort()->Height;
    }
    if (Ms(now - g_firstSwapped) >= kWarmUpMs && g_frames > 2) {
        g_frameMs.push_back(Ms(now - g_previousEnd));
        if (Ms(now - g_firstSwapped) >= kWarmUpMs + g_measureMs) krelExit();
    }
    g_previousEnd = now;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

extern "C" {

uint32_t krelInit(uint16_t Options, PCallProcs Procs, int32_t X, int32_t Y, int32_t Width,
                  int32_t Height, const char* Caption, uint32_t Interval) {
    static const auto real = Real<decltype(&krelInit)>("krelInit");
    const uint32_t window = real(Options, Procs, X, Y, Width, Height, Caption, Interval);
    g_initDone = Clock::now();
    return window;
}

PFont krelGenFont(int32_t Size, const char* FontName, uint32_t CellPixelsX, uint32_t CellPixelsY,
                  uint16_t FirstChar, uint16_t LastChar, uint16_t MaxColumns, uint16_t Margin,
                  uint8_t Symbol) {
    static const auto real = Real<decltype(&krelGenFont)>("krelGenFont");
    g_fontStart = Clock::now();
    const PFont font = real(Size, FontName, CellPixelsX, CellPixelsY, FirstChar, LastChar,
                            MaxColumns, Margin, Symbol);
    g_fontDone = Clock::now();
    return font;
}

// The demo's scene is built: time its frames until enough are measured.
void krelStart(void) {
    static const auto real = Real<decltype(&krelStart)>("krelStart");
    g_loopStart = Clock::now();
    krelRegisterProc(1, reinterpret_cast<void*>(OnFrame));
    real();
}

} // extern "C"

int main(int argc, char** argv) {
    if (argc > 1) g_measureMs = std::max(1.0, std::atof(argv[1])) * 1000;
    g_start = Clock::now();
    const int status = SpeedTestMain();
    if (status != 0 || g_frameMs.empty()) {
        std::fprintf(stderr, "the speed test did not run (status %d)\n", status);
        return 1;
    }
    double total = 0;
    for (double ms : g_frameMs)
        total += ms;
    const double mean = total / double(g_frameMs.size());
    std::printf("speed test, %dx%d, alpha threshold 0.01 (the default)\n", g_width, g_height);
    std::printf("start to first swapped frame: %.1f ms\n", Ms(g_firstSwapped - g_start));
    std::printf("  krelInit (window, context): %.1f ms\n", Ms(g_initDone - g_start));
    std::printf("  pack (both textures):       %.1f ms\n", Ms(g_fontStart - g_initDone));
    std::printf("  krelGenFont:                %.1f ms\n", Ms(g_fontDone - g_fontStart));
    std::printf("  slider, particles, text:    %.1f ms\n", Ms(g_loopStart - g_fontDone));
    std::printf("  first frame:                %.1f ms\n", Ms(g_firstSwapped - g_loopStart));
    std::printf("frame time over %zu frames after %.1f s: mean %.2f ms (%.1f fps), median %.2f "
                "ms, 95th percentile %.2f ms\n",
                g_frameMs.size(), kWarmUpMs / 1000, mean, 1000 / mean, Percentile(g_frameMs, 0.5),
                Percentile(g_frameMs, 0.95));
    return 0;
}
