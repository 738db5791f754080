// Font metrics files, read by krelLoadFont of both builds (and written by the font tool). Free
// of GL, so that the font tool and the fuzz target use it as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace krel::gui {

// The two layouts, little-endian 16-bit words and then WidthCount width bytes; anything after
// them is ignored.
enum class MetricsLayout : uint8_t {
    // WidthCount, FirstChar, LastChar, Columns, Rows: an atlas of Columns x Rows cells.
    Grid,
    // WidthCount, FirstChar, LastChar (the legacy build's): one row of WidthCount cells.
    Row,
};
constexpr size_t kMetricsHeaderSize = 10; // of the grid layout
constexpr size_t kRowMetricsHeaderSize = 6;

struct FontMetrics {
    uint16_t firstChar = 0;
    uint16_t lastChar = 0;
    uint16_t columns = 0;
    uint16_t rows = 0;
    std::vector<uint8_t> widths;
};
// Reads a metrics file held in data[0..size). False when the file is shorter than its header
// and widths, or its grid has no cell (a row layout with a WidthCount of 0); the reason goes
// into `why`, when given, in the words of the load log.
bool ParseFontMetrics(const uint8_t* data, size_t size, FontMetrics& out,
                      MetricsLayout layout = MetricsLayout::Grid, std::string* why = nullptr);
// Reads the metrics file `name` (cut to 255 characters, opened without sharing; at most its
// header and 65535 widths are read). False when it cannot be opened or read whole, or
// ParseFontMetrics refuses it; the reason goes into `why`, when given.
bool ReadFontMetricsFile(const char* name, MetricsLayout layout, FontMetrics& out,
                         std::string* why = nullptr);
// The bytes of a grid metrics file (at most 65535 widths are written).
std::vector<uint8_t> EncodeFontMetrics(const FontMetrics& metrics);

} // namespace krel::gui
