// Font metrics files: a bounded read of the whole file, then its header and widths.
#include "engine/gui/font_metrics.h"

#include "engine/platform/platform.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace krel::gui {
namespace {

uint16_t ReadWord(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

void PutWord(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

size_t HeaderSize(MetricsLayout layout) {
    return layout == MetricsLayout::Grid ? kMetricsHeaderSize : kRowMetricsHeaderSize;
}

} // namespace

bool ParseFontMetrics(const uint8_t* data, size_t size, FontMetrics& out, MetricsLayout layout) {
    out = FontMetrics{};
    const size_t header = HeaderSize(layout);
    if (!data || size < header) return false;
    const size_t count = ReadWord(data);
    FontMetrics m;
    m.firstChar = ReadWord(data + 2);
    m.lastChar = ReadWord(data + 4);
    if (layout == MetricsLayout::Grid) {
        m.columns = ReadWord(data + 6);
        m.rows = ReadWord(data + 8);
    } else {
        m.columns = uint16_t(count);
        m.rows = 1;
    }
    if (m.columns == 0 || m.rows == 0 || size - header < count) return false;
    m.widths.assign(data + header, data + header + count);
    out = std::move(m);
    return true;
}

bool ReadFontMetricsFile(const char* name, MetricsLayout layout, FontMetrics& out) {
    out = FontMetrics{};
    if (!name) return false;
    const std::string cut(name, strnlen(name, 255));
    const int32_t file = plat::OpenFileExclusive(cut.c_str());
    if (file < 0) return false;
    std::vector<uint8_t> bytes;
    const bool read = plat::ReadWholeFile(file, bytes, HeaderSize(layout) + 0xFFFF);
    plat::CloseFile(file);
    return read && ParseFontMetrics(bytes.data(), bytes.size(), out, layout);
}

std::vector<uint8_t> EncodeFontMetrics(const FontMetrics& m) {
    const size_t count = std::min<size_t>(m.widths.size(), 0xFFFF);
    std::vector<uint8_t> out;
    out.reserve(kMetricsHeaderSize + count);
    PutWord(out, uint16_t(count));
    PutWord(out, m.firstChar);
    PutWord(out, m.lastChar);
    PutWord(out, m.columns);
    PutWord(out, m.rows);
    out.insert(out.end(), m.widths.begin(), m.widths.begin() + ptrdiff_t(count));
    return out;
}

} // namespace krel::gui
