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
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::Batches;
using bench::CallsAt;
using bench::CostRow;

bench::BookkeepingOptions g_options;
bench::Positions g_at;
std::vector<CostRow> g_rows;
std::string g_image; // a 1 x 1 BMP the textures are read from

template <class Record>
struct Operation {
    const char* name;
    std::function<Record()> make;
    std::function<void(Record)> remove;
    std::function<void()> clear;
};

// Deletes a random live record and makes a new one in its place, `calls` times.
template <class Record>
void MeasureReplace(const Operation<Record>& op) {
    CostRow row{op.name, {}};
    for (int n : g_options.sizes) {
        std::vector<Record> live;
        for (int i = 0; i < n; ++i)
            live.push_back(op.make());
        Batches batches;
        const int calls = CallsAt(n);
        for (int r = 0; r < g_options.rounds; ++r)
            batches.Time(calls, [&] {
                for (int i = 0; i < calls; ++i) {
                    const size_t k = g_at.Index(live.size());
                    op.remove(live[k]);
                    live[k] = op.make();
                }
            });
        op.clear();
        row.ns.push_back(batches.Result());
    }
    bench::PrintCostRow(row);
    g_rows.push_back(row);
}

// Adds `calls` records to n live ones; they are deleted again between the rounds (untimed).
template <class Record>
void MeasureAdd(const Operation<Record>& op) {
    CostRow row{op.name, {}};
    for (int n : g_options.sizes) {
        for (int i = 0; i < n; ++i)
            op.make();
        Batches batches;
        const int calls = CallsAt(n);
        std::vector<Record> added;
        for (int r = 0; r < g_options.rounds; ++r) {
            batches.Time(calls, [&] {
                for (int i = 0; i < calls; ++i)
                    added.push_back(op.make());
            });
            for (Record rec : added)
                op.remove(rec);
            added.clear();
        }
        op.clear();
        row.ns.push_back(batches.Result());
    }
    bench::PrintCostRow(row);
    g_rows.push_back(row);
}

// Deletes `calls` random records of n live ones; as many are made again between the rounds.
template <class Record>
void MeasureDelete(const Operation<Record>& op) {
    CostRow row{op.name, {}};
    for (int n : g_options.sizes) {
        std::vector<Record> live;
        for (int i = 0; i < n; ++i)
            live.push_back(op.make());
        Batches batches;
        const int calls = CallsAt(n);
        for (int r = 0; r < g_options.rounds; ++r) {
            batches.Time(calls, [&] {
                for (int i = 0; i < calls; ++i) {
                    const size_t k = g_at.Index(live.size());
                    op.remove(live[k]);
                    live[k] = live.back();
                    live.pop_back();
                }
            });
            for (int i = 0; i < calls; ++i)
                live.push_back(op.make());
        }
        op.clear();
        row.ns.push_back(batches.Result());
    }
    bench::PrintCostRow(row);
    g_rows.push_back(row);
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

    const Operation<PEasySprite> easy{"easy sprite add", [] { return krelAddEasySprite(0, 0); },
                                      krelDeleteEasySprite, krelClearEasySprites};
    MeasureAdd(easy);
    MeasureReplace(Operation<PEasySprite>{"easy sprite delete + add at random positions", easy.make,
                                          easy.remove, easy.clear});
    const TKRELColor white{1, 1, 1, 1};
    MeasureReplace(Operation<PEffect>{
        "effect create + delete", [=] { return krelAddLuminescenceEffect(8, 0.1f, white, white); },
        krelDeleteEffect, krelClearEffects});
    MeasureReplace(Operation<PTextSprite>{"text sprite add + delete",
                                          [] { return krelAddTextSprite("bench"); },
                                          krelDeleteTextSprite, krelClearTextSprites});
    MeasureReplace(Operation<PButtonSprite>{"button add + delete",
                                            [] { return krelAddButtonSprite(0, 0); },
                                            krelDeleteButtonSprite, krelClearButtonSprites});
    MeasureDelete(
        Operation<PTexture>{"texture delete (file texture)",
                            [] { return krelAddTexture(g_image.c_str(), 0, 0, tmModulate); },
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
