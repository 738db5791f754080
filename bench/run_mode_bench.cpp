// The cost of the run mode, measured in one run at 1024x768 over the same scene (200 textured
// sprites): the mean frame time with no switch set, under the fixed clock alone, and under the
// fixed clock with every frame captured to PNG. Not a test: figures to compare (bench/README.md).
// Usage: krel_bench_run_mode [frames]   (a display of at least 1024x768)
#include "kestrel.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWarmUp = 10;
int g_frames = 0;
int g_wanted = 0;
Clock::time_point g_start, g_end;

// End of every frame: after the warm-up frames the clock starts; the frame after the measured
// ones (by then every measured frame was swapped and captured) stops it and ends the run.
void OnFrame(uint8_t) {
    ++g_frames;
    if (g_frames == kWarmUp + 1) g_start = Clock::now();
    if (g_frames == kWarmUp + 1 + g_wanted) {
        g_end = Clock::now();
        krelExit();
    }
}

// Mean frame time in ms of `frames` frames after a few warm-up frames, with the run switches
// given (name, value pairs) set for the start; -1 without a window.
double MeanFrameMs(const std::vector<std::pair<const char*, const char*>>& switches, int frames) {
    for (const char* name : {"KREL_FIXED_STEP", "KREL_CAPTURE", "KREL_CAPTURE_FRAMES"})
        krelSetRunSwitch(name, nullptr);
    for (const auto& [name, value] : switches)
        krelSetRunSwitch(name, value);
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(OnFrame), nullptr, nullptr};
    if (krelInit(optNoLog, &procs, 0, 0, 1024, 768, "KestrelLib bench", 0) == 0) return -1;
    std::vector<uint8_t> pixels(64 * 64 * 4, 0xC0);
    PTexture texture = krelAddDirectTexture(pixels.data(), uint32_t(pixels.size()), 64, 64, 32,
                                            tfLinear, tmModulate, tcqNone, 0);
    for (int i = 0; i < 200; ++i) {
        PEasySprite s = krelAddEasySprite(float(i % 20) * 0.2f, float(i / 20) * 0.3f, 0);
        s->Width = s->Height = 0.25f;
        s->Texture = texture;
    }
    g_frames = 0;
    g_wanted = frames;
    krelStart();
    return std::chrono::duration<double, std::milli>(g_end - g_start).count() / frames;
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    char dir[] = "/tmp/krel_bench_run_mode.XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const double plain = MeanFrameMs({}, frames);
    const double fixed = MeanFrameMs({{"KREL_FIXED_STEP", "16"}}, frames);
    const double capture = MeanFrameMs(
        {{"KREL_FIXED_STEP", "16"}, {"KREL_CAPTURE", dir}, {"KREL_CAPTURE_FRAMES", "1-100000"}},
        frames);
    std::system(("rm -rf " + std::string(dir)).c_str());
    if (plain < 0 || fixed < 0 || capture < 0) {
        std::fprintf(stderr, "no window (is there a display?)\n");
        return 1;
    }
    std::printf("frame, 1024x768, 200 sprites (mean of %d):\n", frames);
    std::printf("  no switch                       %8.3f ms\n", plain);
    std::printf("  KREL_FIXED_STEP=16              %8.3f ms\n", fixed);
    std::printf("  fixed clock, every frame to PNG %8.3f ms (capture %.3f ms = %.2f frames)\n",
                capture, capture - fixed, (capture - fixed) / fixed);
    return 0;
}
