// The benchmark scenes drawn by KestrelLib through its public interface: one extended sprite
// per quad on layer 0, the world window set to pixels, the application moving and turning the
// sprites in its end-of-frame callback. See scenes.h for the scenes and the command line.
#include "kestrel.h"
#include "scenes.h"

#include <GL/gl.h>

#include <cstdio>
#include <vector>

namespace {

bench::Options g_options;
bench::FrameMeter* g_meter = nullptr;
std::vector<PSpriteEx> g_sprites;
int g_frame = 0;

void Place(int frame) {
    for (size_t i = 0; i < g_sprites.size(); ++i) {
        const bench::Sprite s = bench::SpriteAt(g_options.scene, int(i), frame);
        PSpriteEx p = g_sprites[i];
        p->X = s.cx - s.size / 2;
        p->Y = s.cy - s.size / 2;
        p->Angle = s.angle;
    }
}

// End of every frame, before its swap.
void OnFrame(uint8_t) {
    bool dump = false;
    const bool more = g_meter->Tick(g_frame, dump);
    if (dump) {
        std::vector<uint8_t> rgba(size_t(bench::kWidth) * bench::kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, bench::kWidth, bench::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        if (!bench::WriteDump(g_options.dump, rgba, bench::kWidth, bench::kHeight))
            std::fprintf(stderr, "cannot write %s\n", g_options.dump.c_str());
    }
    if (!more) {
        krelExit();
        return;
    }
    ++g_frame;
    Place(g_frame);
}

} // namespace

int main(int argc, char** argv) {
    const double mainAt = bench::Now(CLOCK_MONOTONIC);
    if (!bench::ParseOptions(argc, argv, g_options)) {
        std::fprintf(stderr, bench::kUsage, argv[0]);
        return 2;
    }
    bench::FrameMeter meter(g_options, reinterpret_cast<const void*>(&krelInit));
    g_meter = &meter;
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(OnFrame), nullptr, nullptr};
    if (!krelInit(optNoLog, &procs, 0, 0, bench::kWidth, bench::kHeight, "KestrelLib bench", 0))
        return 1;
    meter.Started(mainAt, bench::Now(CLOCK_MONOTONIC));

    // World units are pixels, y down, as in the reference.
    POutPort port = krelGetMainOutPort();
    port->Left = 0;
    port->Right = bench::kWidth;
    port->Bottom = bench::kHeight;
    port->Top = 0;
    krelApplyMainOutPortChanges();

    const std::vector<uint8_t> disc = bench::DiscPixels();
    PTexture texture =
        krelAddDirectTexture(disc.data(), uint32_t(disc.size()), bench::kTextureSize,
                             bench::kTextureSize, 32, tfLinear, tmModulate, tcqNone, 1);
    const float alpha = bench::SceneAlpha(g_options.scene);
    for (int i = 0; i < g_options.count; ++i) {
        PSpriteEx s = krelAddSpriteEx(0, 0, 0);
        const bench::Sprite at = bench::SpriteAt(g_options.scene, i, 0);
        s->Width = s->Height = at.size;
        s->Texture = texture;
        s->Color = krelColor(1, 1, 1, alpha);
        g_sprites.push_back(s);
    }
    Place(0);
    krelStart();
    return 0;
}
