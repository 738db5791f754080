// Frame capture: what the engine window shows, written to a PNG file.
#pragma once

#include <string>

namespace krel::capture {

// Writes the engine window's client area to a PNG file at `path`: the frame being drawn when
// `beforeSwap` (as the window shows it after the swap), else the frame last swapped (read from
// the back buffer, which the drivers this runs on keep across the swap). False, with the reason
// in `why`, without a rendering context or when the file cannot be written.
bool SaveWindow(const char* path, bool beforeSwap, std::string& why);

} // namespace krel::capture
