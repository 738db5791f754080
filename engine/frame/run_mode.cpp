// The run mode (run_mode.h): its switches, parsed and checked, and the run they drive: the
// fixed clock's setting, the frame count, captures, the end after a number of frames, and the
// input session's start and end.
#include "engine/frame/run_mode.h"

#include "engine/frame/build.h"
#include "engine/frame/capture.h"
#include "engine/frame/frame.h"
#include "engine/platform/platform.h"
#include "engine/platform/session.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace krel::runmode {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// Digits only, no sign, at most `max`; [begin, end) must be non-empty.
bool ParseDigits(const char* begin, const char* end, uint32_t max, uint32_t& out) {
    if (begin == end) return false;
    uint64_t value = 0;
    for (const char* p = begin; p != end; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + uint64_t(*p - '0');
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
    return it != ranges.end() && it->first <= frame;
}

bool ParsePositive(const char* text, uint32_t max, uint32_t& out) {
    if (!text) return false;
    const char* end = text;
    while (*end)
        ++end;
    uint32_t value = 0;
    if (!ParseDigits(text, end, max, value) || value == 0) return false;
    out = value;
    return true;
}

bool ParseFrameList(const char* text, FrameList& out) {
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
        if (!out.ranges.empty() && uint64_t(r.first) <= uint64_t(out.ranges.back().second) + 1)
            out.ranges.back().second = std::max(out.ranges.back().second, r.second);
        else
            out.ranges.push_back(r);
    }
    return true;
}

Switches ReadSwitches(const char* (*lookup)(const char* name), std::vector<std::string>& problems) {
    Switches s;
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

// ---- The run ------------------------------------------------------------------------------------

namespace {

constexpr std::array<const char*, 6> kSwitchNames = {"KREL_FIXED_STEP",     "KREL_CAPTURE",
                                                     "KREL_CAPTURE_FRAMES", "KREL_EXIT_AFTER",
                                                     "KREL_RECORD",         "KREL_REPLAY"};
// Values set by code, by the index of their name ("" unset).
std::array<std::string, kSwitchNames.size()> g_codeValues;

// A switch's value: its variable's, else what code set; nullptr when neither is.
const char* Lookup(const char* name) {
    if (const char* v = plat::EnvironmentValue(name); v && *v) return v;
    for (size_t i = 0; i < kSwitchNames.size(); ++i)
        if (std::strcmp(kSwitchNames[i], name) == 0 && !g_codeValues[i].empty())
            return g_codeValues[i].c_str();
    return nullptr;
}

struct Run {
    Switches switches;
    uint32_t frames = 0;   // main out port frames drawn
    uint32_t finished = 0; // the last frame FinishFrame handled
    bool exitAsked = false;
    bool captureFailed = false;
    bool replayEndLogged = false;
    bool ended = true; // no run since EndRun (or at load)
};
Run g_run;

// One line of the run mode: into the engine log, or onto standard error where no log is kept
// (a tester must hear of a switch that was refused).
void Report(const std::string& line) {
    constexpr uint16_t kNoLog = 0x0400; // optNoLog of the builds that keep a log
    if (auto log = ThisBuild().log; log && !HasOption(kNoLog))
        log(line.c_str(), true, true);
    else
        std::fprintf(stderr, "KestrelLib: %s\n", line.c_str());
}

std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

void Capture(uint32_t frame) {
    const Switches& s = g_run.switches;
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06u.png", unsigned(frame));
    const std::string path = s.captureDir + name;
    std::string why;
    if (capture::SaveWindow(path.c_str(), false, why) || g_run.captureFailed) return;
    // Once: the next frames would fail alike.
    g_run.captureFailed = true;
    Report("Frame " + std::to_string(frame) + " not captured to " + Quote(path) + ": " + why +
           "; the program runs on");
}

} // namespace

bool SetSwitch(const char* name, const char* value, std::string& why) {
    if (!name) {
        why = "no switch name";
        return false;
    }
    const auto it = std::find_if(kSwitchNames.begin(), kSwitchNames.end(),
                                 [&](const char* n) { return std::strcmp(n, name) == 0; });
    if (it == kSwitchNames.end()) {
        why = "no switch is called " + Quote(name);
        return false;
    }
    const size_t index = size_t(it - kSwitchNames.begin());
    if (!value || !*value) {
        g_codeValues[index].clear();
        return true;
    }
    uint32_t number = 0;
    FrameList frames;
    bool ok = true;
    if (index == 0) {
        ok = ParsePositive(value, 1000, number);
        why = "the step is a whole number of milliseconds from 1 to 1000";
    } else if (index == 2) {
        ok = ParseFrameList(value, frames);
        why = "frame numbers from 1 and ranges a-b, separated by commas";
    } else if (index == 3) {
        ok = ParsePositive(value, UINT32_MAX, number);
        why = "the frame count is a whole number from 1";
    }
    if (!ok) return false;
    why.clear();
    g_codeValues[index] = value;
    return true;
}

void StartRun() {
    EndRun(); // what a previous start left running
    g_run = Run{};
    g_run.ended = false;
    std::vector<std::string> problems;
    Switches& s = g_run.switches = ReadSwitches(Lookup, problems);
    for (const std::string& p : problems)
        Report(p);

    if (!s.captureDir.empty() && !plat::DirectoryWritable(s.captureDir.c_str())) {
        Report("KREL_CAPTURE=" + Quote(s.captureDir) +
               " refused: the directory cannot be written; no frames are captured");
        s.captureDir.clear();
        s.captureFrames = FrameList{};
    }
    std::string why;
    if (!s.replayPath.empty()) {
        uint32_t recordedStep = 0;
        if (!plat::session::StartReplay(s.replayPath.c_str(), why, recordedStep)) {
            Report("KREL_REPLAY=" + Quote(s.replayPath) + " refused: " + why +
                   "; real input is used");
        } else {
            std::string line = "Replaying input from " + Quote(s.replayPath);
            // The recorded run's clock, unless the step is given: the replay then draws what
            // the recorded run drew.
            if (s.fixedStep == 0 && recordedStep != 0) {
                s.fixedStep = recordedStep;
                line += " with the fixed clock it was recorded with";
            } else if (s.fixedStep != recordedStep) {
                line += recordedStep == 0
                            ? "; it was recorded with the real clock, so frames may differ"
                            : "; it was recorded with a step of " + std::to_string(recordedStep) +
                                  " ms, so frames may differ";
            }
            Report(line + "; real input is ignored");
        }
    }
    if (!s.recordPath.empty()) {
        if (plat::session::StartRecording(s.recordPath.c_str(), s.fixedStep, why))
            Report("Recording input to " + Quote(s.recordPath));
        else
            Report("KREL_RECORD=" + Quote(s.recordPath) + " refused: " + why +
                   "; nothing is recorded");
    }
    if (s.fixedStep != 0) Report("Fixed clock: " + std::to_string(s.fixedStep) + " ms per frame");
    Frame().fixedStep = s.fixedStep;
    Frame().fixedTime = 0;
}

void MainFrameSwapped() {
    if (g_run.ended) return;
    ++g_run.frames;
    plat::session::SetFrame(g_run.frames);
    if (!g_run.replayEndLogged && plat::session::ReplayExhausted()) {
        g_run.replayEndLogged = true;
        Report("Replay of " + Quote(g_run.switches.replayPath) + " ended: its input ran out after" +
               " frame " + std::to_string(plat::session::ReplayLastFrame()) +
               "; real input stays ignored");
    }
}

bool FinishFrame() {
    const uint32_t frame = g_run.frames;
    if (frame == g_run.finished) return false;
    g_run.finished = frame;
    const Switches& s = g_run.switches;
    if (!s.captureDir.empty() && s.captureFrames.Contains(frame)) Capture(frame);
    if (s.exitAfter == 0 || frame < s.exitAfter || g_run.exitAsked) return false;
    g_run.exitAsked = true;
    return true;
}

void EndRun() {
    if (g_run.ended) return;
    g_run.ended = true;
    plat::session::Stop();
    const Switches& s = g_run.switches;
    if (!s.captureDir.empty() && s.captureFrames.Last() > g_run.frames) {
        uint32_t first = 0;
        for (const auto& [a, b] : s.captureFrames.ranges)
            if (b > g_run.frames) {
                first = std::max(a, g_run.frames + 1);
                break;
            }
        Report("Frames from " + std::to_string(first) + " listed in KREL_CAPTURE_FRAMES were" +
               " not captured: the run ended after frame " + std::to_string(g_run.frames));
    }
}

uint32_t FramesDrawn() {
    return g_run.frames;
}

} // namespace krel::runmode

namespace krel {

uint32_t FrameTick() {
    return FixedStep() != 0 ? uint32_t(Frame().fixedTime) : plat::TickCount();
}

} // namespace krel
