// Shared helpers of the engine tests: a controlled clock, frame capture, message injection and
// image dumps of failed rendering checks.
#pragma once

#include "harness_core.h"
#include "kestrel.h"
#include "kestrel_platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace krel::testing {

// Contents of the engine's log file ("" when there is none).
std::string ReadLog();
// Lines of the log without their CR LF ends.
std::vector<std::string> LogLines();

} // namespace krel::testing

namespace krel::testing {

// Starts the engine stand-alone on a small window with the test clock, lets the window's first
// messages (creation, activation) pass and marks the engine running, as krelStart does, so a
// test can call krelRender frame by frame.
uint32_t StartEngine(uint16_t options = optNoLog, PCallProcs procs = nullptr, int width = 160,
                     int height = 120);

} // namespace krel::testing

namespace krel::testing {

// Level `level` of a texture read back as RGBA bytes, first stored row first; its size goes to
// width and height.
std::vector<uint8_t> ReadTextureLevel(PTexture texture, int level, int& width, int& height);
// A level parameter of a texture (glGetTexLevelParameteriv).
int TextureLevelParameter(PTexture texture, unsigned name, int level = 0);
// Draws a white quad over a size x size viewport with the texture applied (plain GL, identity
// matrices) and returns the colour (0xRRGGBB) at its centre.
uint32_t DrawTexturedCentre(PTexture texture, int size);

} // namespace krel::testing

namespace krel::testing {

// A command-line program run to its end: its exit status (-1 when it did not exit normally)
// and what it wrote to standard output (and standard error, when asked for).
struct ProgramResult {
    int status = -1;
    std::string output;
};
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         bool withStderr = true);

} // namespace krel::testing
