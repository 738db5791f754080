// The deterministic run mode's switches, read from the environment at start-up so that an
// unmodified program can be run with a fixed clock, capture frames to PNG files, end after a
// number of frames, and record or replay its input:
//
//   KREL_FIXED_STEP=MS        the engine clock advances MS (1..1000) per main out port frame
//   KREL_CAPTURE=DIR          captured frames go to DIR/frame-NNNNNN.png ...
//   KREL_CAPTURE_FRAMES=LIST  ... for the frames listed: "1,5,10-20" (frames count from 1)
//   KREL_EXIT_AFTER=N         the program ends after frame N as krelExit would
//   KREL_RECORD=FILE          the run's input is recorded to FILE
//   KREL_REPLAY=FILE          the input of FILE is fed back in place of real input
//
// An empty variable counts as unset. A value that cannot be used is refused with one log line
// and the engine runs as without it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace krel::runmode {

// A set of frame numbers as sorted, merged, inclusive ranges.
struct FrameList {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    bool Empty() const { return ranges.empty(); }
    bool Contains(uint32_t frame) const;
    uint32_t Last() const { return ranges.empty() ? 0 : ranges.back().second; }
};

struct Switches {
    uint32_t fixedStep = 0; // 0: the real clock
    std::string captureDir; // "": no capture
    FrameList captureFrames;
    uint32_t exitAfter = 0; // 0: no frame limit
    std::string recordPath, replayPath;
};

// A whole positive decimal number no larger than `max` (digits only). False for anything else.
bool ParsePositive(const char* text, uint32_t max, uint32_t& out);
// "1,5,10-20": frame numbers and inclusive ranges, each from 1, separated by commas (spaces
// around items allowed). False for an empty list, a 0, a reversed range or any other text.
bool ParseFrameList(const char* text, FrameList& out);

// Reads the switches through `lookup` (the environment, or a test's table). Each value refused
// adds one line to `problems`, in the words the log shows.
Switches ReadSwitches(const char* (*lookup)(const char* name), std::vector<std::string>& problems);

} // namespace krel::runmode
