// Helpers of the legacy build's tests.
#pragma once

#include "harness_core.h"
#include "kestrel_legacy.h"

#include <cstdint>

namespace krel::testing {

// Starts the legacy engine stand-alone on a small window with the test clock, lets the window's
// first messages pass and marks the engine running, as krelStart does, so that a test can call
// krelRender frame by frame.
uint32_t StartLegacy(uint16_t options = 0, PCallProcs procs = nullptr, int width = 160,
                     int height = 120);

// GL state queries.
bool GLEnabled(unsigned cap);
int GLInteger(unsigned name);

// A file written into the test's working directory (removed by the caller when it wishes).
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
// An uncompressed 32-bit TGA of w x h pixels, every pixel `rgba` (0xRRGGBBAA), or the pixel at
// (x, y) from the bottom left given by `at` when set.
std::vector<uint8_t> TgaBytes(int w, int h, uint32_t (*at)(int x, int y));

} // namespace krel::testing
