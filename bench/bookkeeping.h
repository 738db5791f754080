// What the two bookkeeping benchmarks (krel_bench_bookkeeping for the current build,
// krel_bench_legacy_bookkeeping for the legacy one) share: the sizes, the timed rounds, the
// random positions and the table they print.
//
// Each operation is measured at each size n: n live records are set up, then R rounds each
// time a batch of calls (a tenth of n, at most 1,000, so the live count stays within 10 % of
// n) and undo what the batch left (untimed). The figure is the median over the rounds of the
// batch's time per call. The target: the cost per call at the largest size is at most twice
// the cost at the smallest.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

constexpr double kMaxCostRatio = 2.0;

struct BookkeepingOptions {
    std::vector<int> sizes{1000, 10000, 100000};
    int rounds = 9;
};

// Command line: [--sizes a,b,c] [--rounds R]. False on anything else.
inline bool ParseBookkeeping(int argc, char** argv, BookkeepingOptions& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--rounds") {
            o.rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (key == "--sizes") {
            o.sizes.clear();
            for (const char* p = argv[i + 1]; *p;) {
                const int n = std::atoi(p);
                if (n < 10) return false;
                o.sizes.push_back(n);
                p = std::strchr(p, ',');
                if (!p) break;
                ++p;
            }
            if (o.sizes.empty()) return false;
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

// Calls in one timed batch at n live records.
inline int CallsAt(int n) {
    return std::max(1, std::min(1000, n / 10));
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Times batches of calls; the result is the median time per call in nanoseconds.
class Batches {
public:
    template <class Calls>
    void Time(int calls, Calls&& run) {
        const Clock::time_point t0 = Clock::now();
        run();
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        perCall_.push_back(ns / calls);
    }
    double Result() const { return Median(perCall_); }

private:
    std::vector<double> perCall_;
};

// A fixed-seed generator: every run deletes the same positions.
class Positions {
public:
    size_t Index(size_t n) { return size_t(engine_() % n); }
    float Unit() { return float(engine_() % 10000) / 10000.0f; }

private:
    std::mt19937 engine_{20};
};

struct CostRow {
    std::string name;
    std::vector<double> ns; // per size
};

// Cost at the largest size over the cost at the smallest.
inline double Growth(const CostRow& row) {
    return row.ns.front() > 0 ? row.ns.back() / row.ns.front() : 0;
}

inline void PrintCostRow(const CostRow& row) {
    std::printf("%-44s", row.name.c_str());
    for (double ns : row.ns)
        std::printf(" %12.1f", ns);
    std::printf(" %8.2f\n", Growth(row));
    std::fflush(stdout);
}

inline void PrintCostHeader(const std::vector<int>& sizes) {
    std::printf("%-44s", "ns per call at n live records");
    for (int n : sizes)
        std::printf(" %12d", n);
    std::printf(" %8s\n", "ratio");
}

// Markdown table of the rows; true when every row of the engine's meets the target (a row named
// "(floor) ..." measures the same work without the engine, and has no target).
inline bool PrintCostTable(const std::vector<int>& sizes, const std::vector<CostRow>& rows) {
    std::printf("\n| operation (ns per call) |");
    for (int n : sizes)
        std::printf(" n = %d |", n);
    std::printf(" ratio %d / %d |\n|---|", sizes.back(), sizes.front());
    for (size_t i = 0; i < sizes.size(); ++i)
        std::printf("---|");
    std::printf("---|\n");
    bool met = true;
    for (const CostRow& row : rows) {
        std::printf("| %s |", row.name.c_str());
        for (double ns : row.ns)
            std::printf(" %.1f |", ns);
        std::printf(" %.2f |\n", Growth(row));
        const bool floor = row.name.rfind("(floor)", 0) == 0;
        met = met && (floor || Growth(row) <= kMaxCostRatio);
    }
    return met;
}

// One operation measured size by size: `setUp(n)` makes n live records, `batch(calls)` runs the
// timed calls, `undo()` (may be empty) restores n live records, `tearDown()` removes them all.
struct Operation {
    const char* name;
    std::function<void(int)> setUp;
    std::function<void(int)> batch;
    std::function<void()> undo;
    std::function<void()> tearDown;
};

inline CostRow Measure(const Operation& op, const BookkeepingOptions& options) {
    CostRow row{op.name, {}};
    for (int n : options.sizes) {
        op.setUp(n);
        Batches batches;
        const int calls = CallsAt(n);
        for (int r = 0; r < options.rounds; ++r) {
            batches.Time(calls, [&] { op.batch(calls); });
            if (op.undo) op.undo();
        }
        op.tearDown();
        row.ns.push_back(batches.Result());
    }
    PrintCostRow(row);
    return row;
}

inline void PrintLoad(const char* when) {
    double load[3] = {0, 0, 0};
    FILE* f = std::fopen("/proc/loadavg", "r");
    if (f) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
        std::fclose(f);
    }
    std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

} // namespace bench
