// Prints the time krelGenFont takes for the speed test's font (the first call, which also
// starts the font configuration, and the mean of further calls), then the mean frame time with
// 1,000 text sprites of 32 characters on one layer. Not a test: figures to compare later work
// against.
// Usage: krel_bench_text [frames]
#include "kestrel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSprites = 1000;
constexpr int kWarmUp = 10;
constexpr int kFontRuns = 10;

int g_frames = 300;
int g_frame = 0;
Clock::time_point g_start;

double Milliseconds(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

PFont GenSpeedTestFont() {
    return krelGenFont(512, "Arial", 32, 32, 0, 127, 16, 2, 0);
}

void OnFrame(uint8_t) {
    ++g_frame;
    if (g_frame == kWarmUp) g_start = Clock::now();
    if (g_frame < kWarmUp + g_frames) return;
    const double ms = Milliseconds(g_start) / g_frames;
    std::printf("text sprites %d x 32 characters: %8.3f ms per frame, %6.3f us per sprite\n",
                kSprites, ms, ms * 1000.0 / kSprites);
    std::fflush(stdout);
    krelExit();
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_frames = std::max(10, std::atoi(argv[1]));
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(OnFrame), nullptr, nullptr};
    if (!krelInit(optNoLog, &procs, 0, 0, 640, 480, "KestrelLib text bench", 0)) return 1;

    Clock::time_point start = Clock::now();
    PFont font = GenSpeedTestFont();
    const double first = Milliseconds(start);
    if (!font) {
        std::printf("krelGenFont failed\n");
        return 1;
    }
    double total = 0;
    for (int i = 0; i < kFontRuns; ++i) {
        start = Clock::now();
        PFont again = GenSpeedTestFont();
        total += Milliseconds(start);
        krelFreeFont(again);
    }
    std::printf("krelGenFont(512, \"Arial\", 32, 32, 0, 127, 16, 2, false): first %.1f ms, then "
                "%.1f ms (mean of %d)\n",
                first, total / kFontRuns, kFontRuns);

    std::srand(1);
    char text[33];
    for (int i = 0; i < kSprites; ++i) {
        for (int c = 0; c < 32; ++c)
            text[c] = char(32 + std::rand() % 95);
        text[32] = '\0';
        PTextSprite s = krelAddTextSprite(text, 0);
        s->Font = font;
        s->X = float(std::rand() % 300) / 100.0f;
        s->Y = float(std::rand() % 290) / 100.0f;
        s->CharWidth = 0.03f;
        s->CharHeight = 0.04f;
    }
    std::printf("one layer, 640x480, no vsync, mean of %d frames\n", g_frames);
    krelStart();
    return 0;
}
