// Prints, in one run, the engine's bookkeeping cost per call at 1,000, 10,000 and 100,000 live
// records (see bookkeeping.h for how it is measured), and the frame time of 100,000 sprites of
// which 1,000 are deleted and 1,000 added per frame against the same sprites without churn.
// Not a test: figures to compare the engine's work against.
//
// Usage: krel_bench_bookkeeping [--sizes a,b,c] [--rounds R]
//
// Records that need no drawing live on layers the main out port does not draw (29 to 31), so
// frames stay cheap while they exist. The short effects are made from the end-of-frame callback
// (a batch ends at the next pass, which is its undo); the frame comparison alternates blocks of
// churned and plain frames. With bench/libkrel_bench_allocs.so preloaded it also prints the
// engine's heap allocations per frame, with and without churn.
#include "bookkeeping.h"
#include "kestrel.h"
#include "scenes.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using bench::Batches;
using bench::CallsAt;
using bench::CostRow;

constexpr uint8_t kSpriteLayer = 31;
constexpr uint8_t kTextLayer = 30;
constexpr uint8_t kButtonLayer = 29;
constexpr uint8_t kFrameLayer = 0;

constexpr int kFrameSprites = 100000;
constexpr int kChurnPerFrame = 1000;
constexpr int kFramesPerBlock = 5;
constexpr int kBlocksPerMode = 8;
constexpr int kAllocFrames = 10;
constexpr uint32_t kRunning = 3600 * 1000; // an hour: the set-up short effects never end

bench::BookkeepingOptions g_options;
bench::Positions g_at;
std::vector<CostRow> g_rows;

void Measure(const bench::Operation& op) {
    g_rows.push_back(bench::Measure(op, g_options));
}

float X() {
    return g_at.Unit() * 3.9f;
}
float Y() {
    return g_at.Unit() * 2.9f;
}

// Deletes a random live record with `remove` and puts a new one made by `make` in its place.
template <class Record, class Make, class Remove>
void Replace(std::vector<Record>& live, Make make, Remove remove) {
    const size_t i = g_at.Index(live.size());
    remove(live[i]);
    live[i] = make();
}

std::vector<PEasySprite> g_sprites;
std::vector<PEasySprite> g_added;
std::vector<void*> g_elements;
std::vector<PEffect> g_effects;
std::vector<PTextSprite> g_texts;
std::vector<PButtonSprite> g_buttons;
std::vector<PTexture> g_textures;

PEasySprite NewSprite(uint8_t layer) {
    return krelAddEasySprite(X(), Y(), layer);
}
PEffect NewEffect() {
    const TKRELColor c{1, 1, 1, 1};
    return krelAddHaloEffect(8, 0.1f, c, c, TKrelPoint{0, 0});
}
PTexture NewTexture() {
    const uint8_t pixel[4] = {255, 255, 255, 255};
    return krelAddDirectTexture(pixel, 4, 1, 1, 32, tfNearest, tmModulate, tcqNone, 0);
}

// A 1 x 1 texture object as krelAddDirectTexture makes one, without the engine.
GLuint NewGLTexture() {
    const uint8_t pixel[4] = {255, 255, 255, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return name;
}

void MeasureWithoutFrames() {
    Measure({"sprite add into a full layer",
             [](int n) {
                 for (int i = 0; i < n; ++i)
                     NewSprite(kSpriteLayer);
             },
             [](int calls) {
                 for (int i = 0; i < calls; ++i)
                     g_added.push_back(NewSprite(kSpriteLayer));
             },
             [] {
                 for (PEasySprite s : g_added)
                     krelDeleteEasySprite(s);
                 g_added.clear();
             },
             [] { krelClearLayer(kSpriteLayer); }});

    Measure({"sprite delete + add at random positions",
             [](int n) {
                 for (int i = 0; i < n; ++i)
                     g_sprites.push_back(NewSprite(kSpriteLayer));
             },
             [](int calls) {
                 for (int i = 0; i < calls; ++i)
                     Replace(
                         g_sprites, [] { return NewSprite(kSpriteLayer); },
                         [](PEasySprite s) { krelDeleteEasySprite(s); });
             },
             nullptr,
             [] {
                 krelClearLayer(kSpriteLayer);
                 g_sprites.clear();
             }});

    // The same memory traffic without the engine: a random record is freed and a new one
    // allocated, and the element that held it rewritten. At 100,000 records they no longer fit
    // the processor's caches; this row is the floor that any delete + add at random positions
    // pays.
    Measure({"(floor) free + calloc + element, no engine",
             [](int n) {
                 for (int i = 0; i < n; ++i) {
                     auto* r = static_cast<PEasySprite>(std::calloc(1, sizeof(TEasySprite)));
                     r->Slot = reinterpret_cast<void**>(uintptr_t(i));
                     g_sprites.push_back(r);
                     g_elements.push_back(r);
                 }
             },
             [](int calls) {
                 for (int i = 0; i < calls; ++i) {
                     const size_t k = g_at.Index(g_sprites.size());
                     const uintptr_t element = reinterpret_cast<uintptr_t>(g_sprites[k]->Slot);
                     std::free(g_sprites[k]);
                     auto* r = static_cast<PEasySprite>(std::calloc(1, sizeof(TEasySprite)));
                     r->Slot = reinterpret_cast<void**>(element);
                     g_sprites[k] = r;
                     g_elements[element] = r;
                 }
             },
             nullptr,
             [] {
                 for (PEasySprite r : g_sprites)
                     std::free(r);
                 g_sprites.clear();
                 g_elements.clear();
             }});

    Measure({"effect create + delete",
             [](int n) {
                 for (int i = 0; i < n; ++i)
                     g_effects.push_back(NewEffect());
             },
             [](int calls) {
                 for (int i = 0; i < calls; ++i)
                     Replace(g_effects, NewEffect, krelDeleteEffect);
             },
             nullptr,
             [] {
                 krelClearEffects();
                 g_effects.clear();
             }});

    Measure({"text sprite add + delete",
             [](int n) {
                 for (int i = 0; i < n; ++i)
                     g_texts.push_back(krelAddTextSprite("bench", kTextLayer));
             },
             [](int calls) {
                 for (int i = 0; i < calls; ++i)
                     Replace(
                         g_texts, [] { return krelAddTextSprite("bench", kTextLayer); },
                         krelDeleteTextSprite);
             },
             nullptr,
             [] {
                 krelClearLayer(kTextLayer);
                 g_texts.clear();
             }});

    auto newButton = [] {
        return krelAddButtonSprite(X(), Y(), "OK", nullptr, 0.1f, 0.1f, kButtonLayer);
    };
    Measure({"button add + delete",
             [=](int n) {
                 for (int i = 0; i < n; ++i)
                     g_buttons.push_back(newButton());
             },
             [=](int calls) {
                 for (int i = 0; i < calls; ++i)
                     Replace(g_buttons, newButton, krelDeleteButtonSprite);
             },
             nullptr,
             [] {
                 krelClearLayer(kButtonLayer);
                 g_buttons.clear();
             }});

    static size_t deleted = 0;
    Measure({"texture delete (direct texture)",
             [](int n) {
                 for (int i = 0; i < n; ++i)
                     g_textures.push_back(NewTexture());
             },
             [](int calls) {
                 for (int i = 0; i < calls; ++i) {
                     const size_t k = g_at.Index(g_textures.size());
                     krelDeleteTexture(g_textures[k]);
                     g_textures[k] = g_textures.back();
                     g_textures.pop_back();
                 }
                 deleted = size_t(calls);
             },
             [] {
                 for (size_t i = 0; i < deleted; ++i)
                     g_textures.push_back(NewTexture());
             },
             [] {
                 krelClearTextures();
                 g_textures.clear();
             }});

    // The driver's part of a texture delete: the same with GL texture objects made and deleted
    // directly, in the engine's context.
    static std::vector<GLuint> names;
    Measure({"(floor) glDeleteTextures, no engine",
             [](int n) {
                 for (int i = 0; i < n; ++i)
                     names.push_back(NewGLTexture());
             },
             [](int calls) {
                 for (int i = 0; i < calls; ++i) {
                     const size_t k = g_at.Index(names.size());
                     glDeleteTextures(1, &names[k]);
                     names[k] = names.back();
                     names.pop_back();
                 }
                 deleted = size_t(calls);
             },
             [] {
                 for (size_t i = 0; i < deleted; ++i)
                     names.push_back(NewGLTexture());
             },
             [] {
                 glDeleteTextures(GLsizei(names.size()), names.data());
                 names.clear();
             }});
}

// ---- What runs from the end-of-frame callback: short effects, then the frame comparison ----

// A step runs once per frame until it returns true.
std::vector<std::function<bool()>> g_steps;
size_t g_step = 0;

int g_ended = 0;
void OnShortEnd(uint32_t, PShortEffect) {
    ++g_ended;
}

void AddShortEffectSteps() {
    static CostRow row{"short-effect make", {}};
    static Batches batches;
    static int round = 0;
    for (int n : g_options.sizes) {
        g_steps.push_back([n] {
            for (int i = 0; i < n; ++i)
                krelMakeUserEvents(kRunning, 0, 1, nullptr, nullptr);
            batches = Batches{};
            round = 0;
            return true;
        });
        // A batch of effects that end at the next pass; the step waits for them to end.
        g_steps.push_back([n] {
            const int calls = CallsAt(n);
            if (round > 0 && g_ended < calls) return false;
            if (round == g_options.rounds) {
                krelClearShortEffects();
                row.ns.push_back(batches.Result());
                return true;
            }
            g_ended = 0;
            batches.Time(calls, [calls] {
                for (int i = 0; i < calls; ++i)
                    krelMakeUserEvents(0, 0, 1, nullptr, OnShortEnd);
            });
            ++round;
            return false;
        });
    }
    g_steps.push_back([] {
        bench::PrintCostRow(row);
        g_rows.push_back(row);
        return true;
    });
}

struct FrameFigures {
    std::vector<double> plain, churned; // frame intervals, ms
    std::vector<double> churnWork;      // ms of deletes and adds in one churned frame
    double allocsPlain = -1, allocsChurned = -1;
};
FrameFigures g_frames;

void Churn() {
    for (int i = 0; i < kChurnPerFrame; ++i) {
        const size_t k = g_at.Index(g_sprites.size());
        krelDeleteEasySprite(g_sprites[k]);
        g_sprites[k] = g_sprites.back();
        g_sprites.pop_back();
    }
    for (int i = 0; i < kChurnPerFrame; ++i) {
        PEasySprite s = NewSprite(kFrameLayer);
        s->Width = s->Height = 0.01f;
        g_sprites.push_back(s);
    }
}

void AddFrameSteps() {
    g_steps.push_back([] {
        for (int i = 0; i < kFrameSprites; ++i) {
            PEasySprite s = NewSprite(kFrameLayer);
            s->Width = s->Height = 0.01f;
            g_sprites.push_back(s);
        }
        return true;
    });
    // Warm-up frames, both ways.
    static int frame = 0;
    g_steps.push_back([] {
        if (frame % 2) Churn();
        return ++frame == 6;
    });
    // Blocks of plain and churned frames in turn; an interval belongs to the frame whose
    // callback began it (the churn runs in that callback).
    static double last = 0;
    static int count = 0;
    g_steps.push_back([] {
        const double now = bench::Now(CLOCK_MONOTONIC);
        const int block = count / kFramesPerBlock;
        const bool churn = block % 2 == 1;
        if (count > 0) {
            const bool previous = ((count - 1) / kFramesPerBlock) % 2 == 1;
            (previous ? g_frames.churned : g_frames.plain).push_back(now - last);
        }
        if (block == 2 * kBlocksPerMode) return true;
        if (churn) {
            Churn();
            g_frames.churnWork.push_back(bench::Now(CLOCK_MONOTONIC) - now);
        }
        ++count;
        last = now; // the churn's own time belongs to the interval that begins here
        return false;
    });
    // Engine allocations per frame, when the counter is preloaded.
    static bench::AllocCounter counter = bench::AllocCounter::Find();
    if (!counter.Present()) return;
    for (int churned = 0; churned < 2; ++churned) {
        g_steps.push_back([churned] {
            static int counted = -1;
            if (counted == -1) {
                counter.begin(reinterpret_cast<const void*>(&krelInit));
                counted = 0;
            } else if (counted == kAllocFrames) {
                uint64_t engine = 0, render = 0, all = 0;
                counter.end(&engine, &render, &all);
                (churned ? g_frames.allocsChurned : g_frames.allocsPlain) =
                    double(engine) / kAllocFrames;
                counted = -1;
                return true;
            }
            if (churned) Churn();
            ++counted;
            return false;
        });
    }
}

void OnFrame(uint8_t) {
    while (g_step < g_steps.size()) {
        if (!g_steps[g_step]()) return;
        ++g_step;
    }
    krelExit();
}

} // namespace

int main(int argc, char** argv) {
    if (!bench::ParseBookkeeping(argc, argv, g_options)) {
        std::fprintf(stderr, "usage: %s [--sizes a,b,c] [--rounds R]\n", argv[0]);
        return 2;
    }
    TCallProcs procs = {nullptr, reinterpret_cast<void*>(OnFrame), nullptr, nullptr};
    if (!krelInit(optNoLog, &procs, 0, 0, 640, 480, "KestrelLib bookkeeping bench", 0)) return 1;
    bench::PrintLoad("at start");
    std::printf("%d rounds per size; a round times min(1000, n / 10) calls\n", g_options.rounds);
    bench::PrintCostHeader(g_options.sizes);
    MeasureWithoutFrames();
    AddShortEffectSteps();
    AddFrameSteps();
    krelStart();

    const bool costs = bench::PrintCostTable(g_options.sizes, g_rows);
    const double plain = bench::Median(g_frames.plain), churned = bench::Median(g_frames.churned);
    const double ratio = plain > 0 ? churned / plain : 0;
    std::printf("\nframe of %d sprites (median of %zu / %zu frames): %.2f ms plain, %.2f ms with "
                "%d deleted + %d added per frame; ratio %.3f\n",
                kFrameSprites, g_frames.plain.size(), g_frames.churned.size(), plain, churned,
                kChurnPerFrame, kChurnPerFrame, ratio);
    std::printf("the deletes and adds of one churned frame: %.3f ms (median)\n",
                bench::Median(g_frames.churnWork));
    if (g_frames.allocsPlain >= 0)
        std::printf("engine heap allocations per frame: %.1f plain, %.1f churned (%d records "
                    "added)\n",
                    g_frames.allocsPlain, g_frames.allocsChurned, kChurnPerFrame);
    bench::PrintLoad("at end");
    std::printf("targets: %s (cost at %d at most %.0fx the cost at %d; churned frame at most "
                "1.1x the plain one)\n",
                costs && ratio <= 1.1 ? "all met" : "NOT all met", g_options.sizes.back(),
                bench::kMaxCostRatio, g_options.sizes.front());
    return 0;
}
