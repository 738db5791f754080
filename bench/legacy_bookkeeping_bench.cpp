// The legacy build's bookkeeping cost per call at 1,000, 10,000 and 100,000 live records (see
// bookkeeping.h for how it is measured): its per-kind lists append a new record and find the
// one to delete in the list. Not a test: figures to compare the engine's work against.
//
// Usage: krel_bench_legacy_bookkeeping [--sizes a,b,c] [--rounds R]
//
// Nothing is drawn: the engine is started, measured and torn down without its loop.
#include "bookkeeping.h"
#include "kestrel_legacy.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

bench::BookkeepingOptions g_options;
bench::Positions g_at;
std::vector<bench::CostRow> g_rows;
std::string g_image; // a 1 x 1 BMP the textures are read from

// A record kind of the legacy build: how to make one, delete one and delete them all.
template <class Record>
struct Kind {
    std::function<Record()> make;
    std::function<void(Record)> remove;
    std::function<void()> clear;
};

// The n live records of the operation being measured, and those a batch added.
template <class Record>
std::vector<Record>& Live() {
    static std::vector<Record> live;
    return live;
}

template <class Record>
std::function<void(int)> SetUp(const Kind<Record>& kind) {
    return [kind](int n) {
        for (int i = 0; i < n; ++i)
            Live<Record>().push_back(kind.make());
    };
}

template <class Record>
std::function<void()> TearDown(const Kind<Record>& kind) {
    return [kind] {
        kind.clear();
        Live<Record>().clear();
    };
}

// Each call deletes a random live record and makes a new one in its place.
template <class Record>
void MeasureReplace(const char* name, const Kind<Record>& kind) {
    g_rows.push_back(bench::Measure({name, SetUp(kind),
                                     [kind](int calls) {
                                         std::vector<Record>& live = Live<Record>();
                                         for (int i = 0; i < calls; ++i) {
                                             const size_t k = g_at.Index(live.size());
                                             kind.remove(live[k]);
                                             live[k] = kind.make();
                                         }
                                     },
                                     nullptr, TearDown(kind)},
                                    g_options));
}

// Each call adds a record; they are deleted again between the batches.
template <class Record>
void MeasureAdd(const char* name, const Kind<Record>& kind) {
    static std::vector<Record> added;
    g_rows.push_back(bench::Measure({name, SetUp(kind),
                                     [kind](int calls) {
                                         for (int i = 0; i < calls; ++i)
                                             added.push_back(kind.make());
                                     },
                                     [kind] {
                                         for (Record r : added)
                                             kind.remove(r);
                                         added.clear();
                                     },
                                     TearDown(kind)},
                                    g_options));
}

// Each call deletes a random live record; as many are made again between the batches.
template <class Record>
void MeasureDelete(const char* name, const Kind<Record>& kind) {
    static size_t deleted = 0;
    g_rows.push_back(bench::Measure({name, SetUp(kind),
                                     [kind](int calls) {
                                         std::vector<Record>& live = Live<Record>();
                                         for (int i = 0; i < calls; ++i) {
                                             const size_t k = g_at.Index(live.size());
                                             kind.remove(live[k]);
                                             live[k] = live.back();
                                             live.pop_back();
                                         }
                                         deleted = size_t(calls);
                                     },
                                     [kind] {
                                         for (size_t i = 0; i < deleted; ++i)
                                             Live<Record>().push_back(kind.make());
                                     },
                                     TearDown(kind)},
                                    g_options));
}

bool WriteImage() {
    char dir[] = "/tmp/krel_bench_XXXXXX";
    if (!mkdtemp(dir)) return false;
    g_image = std::string(dir) + "/pixel.bmp";
    // 24-bit BMP, 1 x 1, one row padded to 4 bytes.
    const uint8_t bmp[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0,   54,  0,   0, 0,  40,
                             0,   0,   0,  1, 0, 0, 0, 1, 0, 0,   0,   1,   0, 24, 0,
                             0,   0,   0,  0, 4, 0, 0, 0, 0, 0,   0,   0,   0, 0,  0,
                             0,   0,   0,  0, 0, 0, 0, 0, 0, 255, 255, 255, 0};
    FILE* f = std::fopen(g_image.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bmp, 1, sizeof bmp, f) == sizeof bmp;
    return std::fclose(f) == 0 && written;
}

void RemoveImage() {
    std::remove(g_image.c_str());
    const size_t slash = g_image.rfind('/');
    if (slash != std::string::npos) rmdir(g_image.substr(0, slash).c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (!bench::ParseBookkeeping(argc, argv, g_options)) {
        std::fprintf(stderr, "usage: %s [--sizes a,b,c] [--rounds R]\n", argv[0]);
        return 2;
    }
    if (!WriteImage()) {
        std::fprintf(stderr, "cannot write the test image\n");
        return 1;
    }
    if (!krelInit(0, nullptr, 0, 0, 320, 240, "KestrelLib legacy bookkeeping bench", 0)) {
        RemoveImage();
        return 1;
    }
    bench::PrintLoad("at start");
    std::printf("legacy build; %d rounds per size; a round times min(1000, n / 10) calls\n",
                g_options.rounds);
    bench::PrintCostHeader(g_options.sizes);

    const Kind<PEasySprite> easy{[] { return krelAddEasySprite(0, 0); }, krelDeleteEasySprite,
                                 krelClearEasySprites};
    MeasureAdd("easy sprite add", easy);
    MeasureReplace("easy sprite delete + add at random positions", easy);
    // The same memory traffic without the engine: a random record freed, a new one allocated
    // and put in its place in the list.
    MeasureReplace("(floor) free + calloc + element, no engine",
                   Kind<void*>{[] { return std::calloc(1, sizeof(TEasySprite)); }, std::free,
                               [] {
                                   for (void* r : Live<void*>())
                                       std::free(r);
                               }});
    const TKRELColor white{1, 1, 1, 1};
    MeasureReplace("effect create + delete",
                   Kind<PEffect>{[=] { return krelAddLuminescenceEffect(8, 0.1f, white, white); },
                                 krelDeleteEffect, krelClearEffects});
    MeasureReplace("text sprite add + delete",
                   Kind<PTextSprite>{[] { return krelAddTextSprite("bench"); },
                                     krelDeleteTextSprite, krelClearTextSprites});
    MeasureReplace("button add + delete",
                   Kind<PButtonSprite>{[] { return krelAddButtonSprite(0, 0); },
                                       krelDeleteButtonSprite, krelClearButtonSprites});
    MeasureDelete("texture delete (file texture)",
                  Kind<PTexture>{[] { return krelAddTexture(g_image.c_str(), 0, 0, tmModulate); },
                                 krelDeleteTexture, krelClearTextures});

    krelDestroy();
    RemoveImage();
    const bool met = bench::PrintCostTable(g_options.sizes, g_rows);
    bench::PrintLoad("at end");
    std::printf("targets: %s (cost at %d at most %.0fx the cost at %d)\n",
                met ? "all met" : "NOT all met", g_options.sizes.back(), bench::kMaxCostRatio,
                g_options.sizes.front());
    return 0;
}
