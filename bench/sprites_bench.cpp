// Prints the mean frame time with N easy sprites and with N animated sprites on one layer
// (N = 1000 and 10000), textured, spread over the window. Not a test: figures to compare later
// work against.
// Usage: krel_bench_sprites [frames per scene]
#include "kestrel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Scene {
    const char* kind;
    int count;
};
const Scene kScenes[] = {{"easy", 1000}, {"easy", 10000}, {"animated", 1000}, {"animated", 10000}};
constexpr int kWarmUp = 10;

int g_framesPerScene = 300;
size_t g_scene = 0;
int g_frame = 0;
Clock::time_point g_start;
PTexture g_texture = nullptr;

// An 8 x 4 frame grid of 16 x 16 cells, RGBA with a soft edge so blending and the alpha test
// take part as they would in a game.
PTexture MakeTexture() {
    const int w = 128, h = 64;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            const int cx = x % 16 - 8, cy = y % 16 - 8;
            p[0] = uint8_t(x * 2);
            p[1] = uint8_t(y * 4);
            p[2] = uint8_t(255 - x);
            p[3] = uint8_t(std::max(0, 255 - (cx * cx + cy * cy) * 4));
        }
    return krelAddDirectTexture(px.data(), uint32_t(px.size()), w, h, 32, tfLinear, tmModulate,
                                tcqNone, 1);
}

float Unit() {
    return float(std::rand()) / float(RAND_MAX);
}

void Build(const Scene& scene) {
    krelClearLayer(0);
    std::srand(1);
    for (int i = 0; i < scene.count; ++i) {
        const float x = Unit() * 3.9f, y = Unit() * 2.9f;
        if (scene.kind[0] == 'e') {
            PEasySprite s = krelAddEasySprite(x, y, 0);
            s->Width = s->Height = 0.1f;
            s->Texture = g_texture;
        } else {
            PAnimSprite s = krelAddAnimSprite(x, y, 0);
            s->Width = s->Height = 0.1f;
            s->Texture = g_texture;
            s->FramesX = 8;
            s->FramesY = 4;
            s->LastFrame = 31;
            s->Frame = uint16_t(i % 32);
            s->AnimType = atLoopForward;
        }
    }
}

// End of every frame: the scene's frames are timed from the end of its warm-up.
void OnFrame(uint8_t) {
    ++g_frame;
    if (g_frame == kWarmUp) g_start = Clock::now();
    if (g_frame < kWarmUp + g_framesPerScene) return;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - g_start).count() /
                      g_framesPerScene;
    const Scene& scene = kScenes[g_scene];
    std::printf("%-8s sprites %6d: %8.3f ms per frame, %6.3f us per sprite\n", scene.kind,
                scene.count, ms, ms * 1000.0 / scene.count);
    std::fflush(stdout);
    g_frame = 0;
    if (++g_scene == std::size(kScenes)) {
        krelExit();
        return;
    }
    Build(kScenes[g_scene]);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_framesPerScene = std::max(10, std::atoi(argv[1]));
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(OnFrame), nullptr, nullptr};
    if (!krelInit(optNoLog, &procs, 0, 0, 640, 480, "KestrelLib sprite bench", 0)) return 1;
    g_texture = MakeTexture();
    Build(kScenes[0]);
    std::printf("one layer, 640x480, no vsync, mean of %d frames per scene\n", g_framesPerScene);
    krelStart();
    return 0;
}
