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

// ---- The run ------------------------------------------------------------------------------------
// The frame drives a run through these; log lines go to the engine log, or to standard error
// where the build or the options keep no log.

// Sets a switch from code, as its variable would (the variable, when set, still decides).
// False, with the reason in `why`, for an unknown name or a value the variable would refuse;
// nullptr or "" unsets it.
bool SetSwitch(const char* name, const char* value, std::string& why);
// Start-up, after the log is open and before the window exists: reads the switches, logs what
// is refused, sets the fixed clock and starts a recording or a replay.
void StartRun();
// A frame of the main out port was drawn and swapped: counts it (from 1) and tells the input
// session. Its capture and the end after KREL_EXIT_AFTER wait for FinishFrame, which krelStart's
// loop calls after its pass over the out ports and an embedded host's frame right away.
void MainFrameSwapped();
// Writes the capture of the frame just counted, when it is listed. True when the program is to
// end now (the frame KREL_EXIT_AFTER names was drawn), once.
bool FinishFrame();
// Teardown: completes a recording, ends a replay, logs listed frames that were never drawn.
void EndRun();
// Main out port frames drawn since start-up.
uint32_t FramesDrawn();

} // namespace krel::runmode
