// The run mode's switches: parsing and checking (run_mode.h).
#include "engine/frame/run_mode.h"

#include <algorithm>

namespace krel::runmode {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// Digits only, no sign, at most `max`; [begin, end) must be non-empty.
bool ParseDigits(const char* begin, const char* end, uint32_t max, uint32_t& out) {
    // An empty piece fails here, which is how ParseFrameList refuses "1,,5", a trailing comma and
    // "5-".
    if (begin == end) return false;
    uint64_t value = 0;
    for (const char* p = begin; p != end; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + uint64_t(*p - '0');
        // Checking after each digit rules out overflow: value is at most UINT32_MAX before the
        // next step, and ten times that plus 9 fits in 64 bits however long the text is.
        if (value > max) return false;
    }
    out = uint32_t(value);
    return true;
}

std::string Quoted(const char* name, const char* value) {
    return std::string(name) + "=\"" + value + "\"";
}

} // namespace

bool FrameList::Contains(uint32_t frame) const {
    // Ranges are few: the first whose end is not below the frame decides.
    auto it = std::lower_bound(ranges.begin(), ranges.end(), frame,
                               [](const auto& r, uint32_t f) { return r.second < f; });
    // The search needs the ranges sorted and disjoint, as ParseFrameList leaves them. With 1-1,
    // 5-5 and 10-20, frame 7 finds 10-20, which starts too late, so the answer is false; frame 12
    // finds the same range and is in it.
    return it != ranges.end() && it->first <= frame;
}

bool ParsePositive(const char* text, uint32_t max, uint32_t& out) {
    if (!text) return false;
    const char* end = text;
    while (*end)
        ++end;
    uint32_t value = 0;
    // A failure leaves out as it was, so in ReadSwitches a refused value keeps the field's default
    // of 0.
    if (!ParseDigits(text, end, max, value) || value == 0) return false;
    out = value;
    return true;
}

bool ParseFrameList(const char* text, FrameList& out) {
    // Cleared first and filled only after the whole text has parsed, so a refused list leaves out
    // empty, not half filled.
    out = FrameList{};
    if (!text) return false;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    const char* p = text;
    for (;;) {
        const char* itemEnd = p;
        while (*itemEnd && *itemEnd != ',')
            ++itemEnd;
        const char* b = p;
        const char* e = itemEnd;
        while (b < e && IsSpace(*b))
            ++b;
        while (e > b && IsSpace(e[-1]))
            --e;
        // The first dash splits the item. In "1-2-3" the second part is "2-3", whose dash is no
        // digit, so the item is refused.
        const char* dash = std::find(b, e, '-');
        uint32_t first = 0, last = 0;
        if (dash == e) {
            if (!ParseDigits(b, e, UINT32_MAX, first)) return false;
            last = first;
        } else {
            const char* firstEnd = dash;
            const char* lastBegin = dash + 1;
            while (firstEnd > b && IsSpace(firstEnd[-1]))
                --firstEnd;
            while (lastBegin < e && IsSpace(*lastBegin))
                ++lastBegin;
            if (!ParseDigits(b, firstEnd, UINT32_MAX, first) ||
                !ParseDigits(lastBegin, e, UINT32_MAX, last))
                return false;
        }
        if (first == 0 || last < first) return false;
        ranges.emplace_back(first, last);
        if (!*itemEnd) break;
        p = itemEnd + 1;
    }
    std::sort(ranges.begin(), ranges.end());
    for (const auto& r : ranges) {
        // A range that overlaps or directly follows the previous one is joined to it:
        // "10-20,5,6-9" sorts to 5-5, 6-9, 10-20 and ends as 5-20. The sum is taken in 64 bits
        // because an end of UINT32_MAX plus 1 would wrap to 0. The maximum keeps the larger end
        // when a range lies inside the previous one, as 2-3 in 1-10.
        if (!out.ranges.empty() && uint64_t(r.first) <= uint64_t(out.ranges.back().second) + 1)
            out.ranges.back().second = std::max(out.ranges.back().second, r.second);
        else
            out.ranges.push_back(r);
    }
    return true;
}

Switches ReadSwitches(const char* (*lookup)(const char* name), std::vector<std::string>& problems) {
    Switches s;
    // Maps an empty value to null, so the code below tests only for null. The pointers are kept
    // across further calls, so lookup must leave earlier results valid.
    auto get = [&](const char* name) -> const char* {
        const char* v = lookup(name);
        return v && *v ? v : nullptr;
    };

    if (const char* step = get("KREL_FIXED_STEP"); step && !ParsePositive(step, 1000, s.fixedStep))
        problems.push_back(Quoted("KREL_FIXED_STEP", step) +
                           " refused: the step is a whole number of milliseconds from 1 to 1000;"
                           " the real clock is kept");

    const char* dir = get("KREL_CAPTURE");
    const char* frames = get("KREL_CAPTURE_FRAMES");
    if (dir && !frames) {
        problems.push_back(Quoted("KREL_CAPTURE", dir) +
                           " refused: KREL_CAPTURE_FRAMES lists no frames to capture");
    } else if (frames && !dir) {
        problems.push_back(Quoted("KREL_CAPTURE_FRAMES", frames) +
                           " refused: KREL_CAPTURE names no directory");
    } else if (dir && frames) {
        // The directory is stored only with a valid list, so captureDir and captureFrames are
        // either both set or both empty.
        if (ParseFrameList(frames, s.captureFrames))
            s.captureDir = dir;
        else
            problems.push_back(Quoted("KREL_CAPTURE_FRAMES", frames) +
                               " refused: frame numbers from 1 and ranges a-b, separated by"
                               " commas; nothing is captured");
    }

    if (const char* n = get("KREL_EXIT_AFTER"); n && !ParsePositive(n, UINT32_MAX, s.exitAfter))
        problems.push_back(Quoted("KREL_EXIT_AFTER", n) +
                           " refused: the frame count is a whole number from 1");

    const char* record = get("KREL_RECORD");
    const char* replay = get("KREL_REPLAY");
    if (record && replay)
        problems.push_back("KREL_RECORD and KREL_REPLAY refused: a run cannot record and replay"
                           " at once; real input is used and nothing is recorded");
    else if (record)
        s.recordPath = record;
    else if (replay)
        s.replayPath = replay;
    return s;
}

} // namespace krel::runmode
