// The scenes of the paired benchmark and what the engine program and the raw-GL reference share:
// the texture, where each sprite is in a given frame, the command line, the per-frame
// measurements (wall time, render-thread CPU time, heap allocations) and the frame dump.
//
// S1: N sprites of 32 x 32 pixels, sprite i centred on ((37 i) mod 1024, (53 i) mod 768),
//     rotated by (i + frame) mod 360 degrees, white at alpha 0.8.
// S2: 500 sprites of 256 x 256 pixels at alpha 13/255, sprite i starting at the same centre and
//     rising 1 + (i mod 4) pixels per frame (wrapping at the top), rotated by (7 i + frame)
//     mod 360 degrees.
// Both draw a 64 x 64 RGBA soft disc (white, alpha = max(0, 1 - r^2)) with linear filtering,
// modulated by the colour, blended (source alpha, one minus source alpha) in a 1024 x 768
// window whose world units are pixels, y down.
#pragma once

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kTextureSize = 64;

enum class Scene { S1, S2 };

struct Sprite {
    float cx, cy; // centre, pixels
    float size;   // width = height, pixels
    float angle;  // degrees
};

inline float SceneAlpha(Scene scene) {
    return scene == Scene::S1 ? 0.8f : 13.0f / 255.0f;
}

// Sprite i of the scene in frame `frame` (frames count from 0).
inline Sprite SpriteAt(Scene scene, int i, int frame) {
    Sprite s;
    s.cx = float((37 * i) % kWidth);
    if (scene == Scene::S1) {
        s.cy = float((53 * i) % kHeight);
        s.size = 32;
        s.angle = float((i + frame) % 360);
    } else {
        const long rise = long(1 + i % 4) * frame;
        s.cy = float((((53L * i - rise) % kHeight) + kHeight) % kHeight);
        s.size = 256;
        s.angle = float((7 * i + frame) % 360);
    }
    return s;
}

// The soft disc: white, alpha = max(0, 1 - r^2) with r = 1 at the middle of each edge; rows
// bottom first (symmetric anyway).
inline std::vector<uint8_t> DiscPixels() {
    std::vector<uint8_t> px(size_t(kTextureSize) * kTextureSize * 4);
    const double half = kTextureSize / 2.0;
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) {
            const double dx = (x + 0.5 - half) / half, dy = (y + 0.5 - half) / half;
            const double a = std::max(0.0, 1.0 - (dx * dx + dy * dy));
            uint8_t* p = &px[(size_t(y) * kTextureSize + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lround(a * 255.0));
        }
    return px;
}

// Command line: <s1|s2> <count> [--warmup W] [--frames F] [--dump FILE] [--count-allocs M]
//               [--startup T]
//   --warmup W        frames drawn before measuring (default 30)
//   --frames F        frames measured (default 100)
//   --dump FILE       writes frame W (the first after the warm-up) as RGB rows, top row first,
//                     after a "WIDTHxHEIGHT\n" line, and measures nothing
//   --count-allocs M  counts heap allocations over M frames after the warm-up (needs the
//                     counter library preloaded) instead of timing
//   --startup T       T is the CLOCK_MONOTONIC time in ns just before the program was started:
//                     prints the start-up times (see StartupMeter) once the first frame has
//                     been swapped, and ends
struct Options {
    Scene scene = Scene::S1;
    int count = 1000;
    int warmup = 30;
    int frames = 100;
    std::string dump;
    int countAllocs = 0;
    double startupAt = -1; // ms of CLOCK_MONOTONIC, when given
};

inline bool ParseOptions(int argc, char** argv, Options& o) {
    if (argc < 3) return false;
    const std::string scene = argv[1];
    if (scene != "s1" && scene != "s2") return false;
    o.scene = scene == "s1" ? Scene::S1 : Scene::S2;
    o.count = std::atoi(argv[2]);
    if (o.count <= 0) return false;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--warmup")
            o.warmup = std::max(1, std::atoi(argv[i + 1]));
        else if (key == "--frames")
            o.frames = std::max(2, std::atoi(argv[i + 1]));
        else if (key == "--dump")
            o.dump = argv[i + 1];
        else if (key == "--count-allocs")
            o.countAllocs = std::max(1, std::atoi(argv[i + 1]));
        else if (key == "--startup")
            o.startupAt = double(std::strtoll(argv[i + 1], nullptr, 10)) * 1e-6;
        else
            return false;
    }
    return true;
}

inline const char* kUsage = "usage: %s <s1|s2> <count> [--warmup W] [--frames F] [--dump FILE] "
                            "[--count-allocs M] [--startup T]\n";

// The allocation counter (bench/alloc_counter.cpp), when it is preloaded.
struct AllocCounter {
    using Begin = void (*)(const void* engineCode);
    using End = void (*)(uint64_t* engine, uint64_t* renderThread, uint64_t* all);
    Begin begin = nullptr;
    End end = nullptr;
    bool Present() const { return begin && end; }
    static AllocCounter Find() {
        AllocCounter c;
        c.begin = reinterpret_cast<Begin>(dlsym(RTLD_DEFAULT, "krel_bench_allocs_begin"));
        c.end = reinterpret_cast<End>(dlsym(RTLD_DEFAULT, "krel_bench_allocs_end"));
        return c;
    }
};

inline double Now(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Called once per frame at the same point of the frame (after drawing, before the swap) by
// both programs. Returns false when the run is over.
class FrameMeter {
public:
    FrameMeter(const Options& o, const void* engineCode)
        : options_(o), engineCode_(engineCode), counter_(AllocCounter::Find()) {
        wall_.reserve(size_t(o.frames) + 1);
        cpu_.reserve(size_t(o.frames) + 1);
    }

    // `frame` is the frame just drawn.
    bool Tick(int frame, bool& dumpNow) {
        dumpNow = false;
        const double wall = Now(CLOCK_MONOTONIC), cpu = Now(CLOCK_THREAD_CPUTIME_ID);
        if (options_.startupAt >= 0) {
            // Frame 1 is drawn: frame 0 has been swapped.
            if (frame < 1) return true;
            std::printf("RESULT startup_ms=%.3f main_ms=%.3f init_ms=%.3f\n",
                        wall - options_.startupAt, mainAt_ - options_.startupAt, initMs_);
            return false;
        }
        const int measured = frame - options_.warmup; // frames completed since the warm-up
        if (!options_.dump.empty()) {
            dumpNow = frame == options_.warmup;
            return frame < options_.warmup;
        }
        if (options_.countAllocs > 0) {
            if (!counter_.Present()) {
                std::fprintf(stderr, "allocation counter not preloaded\n");
                return false;
            }
            if (measured == 0) counter_.begin(engineCode_);
            if (measured == options_.countAllocs) {
                uint64_t engine = 0, render = 0, all = 0;
                counter_.end(&engine, &render, &all);
                const double n = options_.countAllocs;
                std::printf("RESULT allocs_engine=%.3f allocs_render_thread=%.3f "
                            "allocs_all_threads=%.3f\n",
                            double(engine) / n, double(render) / n, double(all) / n);
                return false;
            }
            return true;
        }
        if (measured >= 0) {
            wall_.push_back(wall);
            cpu_.push_back(cpu);
        }
        if (measured < options_.frames) return true;
        std::vector<double> dWall, dCpu;
        for (size_t k = 1; k < wall_.size(); ++k) {
            dWall.push_back(wall_[k] - wall_[k - 1]);
            dCpu.push_back(cpu_[k] - cpu_[k - 1]);
        }
        std::printf("RESULT frame_ms=%.4f cpu_ms=%.4f mean_frame_ms=%.4f\n", Median(dWall),
                    Median(dCpu), (wall_.back() - wall_.front()) / double(dWall.size()));
        return false;
    }

    // Start-up: when main began, and when the window and its context were made (krelInit
    // returned), both CLOCK_MONOTONIC ms.
    void Started(double mainAt, double initDoneAt) {
        mainAt_ = mainAt;
        initMs_ = initDoneAt - mainAt;
    }

    static double Median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

private:
    Options options_;
    const void* engineCode_;
    AllocCounter counter_;
    std::vector<double> wall_, cpu_;
    double mainAt_ = 0, initMs_ = 0;
};

// Writes the RGB of `rgba` (width x height, bottom row first as GL reads it) top row first.
inline bool WriteDump(const std::string& path, const std::vector<uint8_t>& rgba, int width,
                      int height) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "%dx%d\n", width, height);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* src = &rgba[size_t(y) * width * 4];
        for (int x = 0; x < width; ++x)
            std::memcpy(&row[size_t(x) * 3], &src[size_t(x) * 4], 3);
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

} // namespace bench
