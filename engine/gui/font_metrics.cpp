// Font metrics files: a bounded read of the whole file, then its header and widths.
#include "engine/gui/font_metrics.h"

#include "engine/frame/load_log.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace krel::gui {
namespace {

// Assembles the word low byte first, so neither the host's byte order nor the alignment of `p`
// matters: bytes 0x20 0x01 give 0x0120, 288. The caller must have checked that two bytes are
// there.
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

// Refuses with `reason` (into `why` when given).
bool Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

} // namespace

bool ParseFontMetrics(const uint8_t* data, size_t size, FontMetrics& out, MetricsLayout layout,
                      std::string* why) {
    // Cleared first and filled only by the final move, so a refusal leaves empty metrics, not
    // half-read ones.
    out = FontMetrics{};
    const size_t header = HeaderSize(layout);
    // Must come before the first ReadWord; it also keeps `size - header` below from wrapping
    // around.
    if (!data || size < header)
        return Refuse(why, "damaged (" + std::to_string(size) + " bytes; the metrics header has " +
                               std::to_string(header) + ")");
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
    // The cell check below would refuse this too, but would blame columns, which a row file does
    // not store.
    if (layout == MetricsLayout::Row && count == 0) return Refuse(why, "damaged (WidthCount is 0)");
    if (m.columns == 0 || m.rows == 0)
        return Refuse(why, "damaged (" + std::to_string(m.columns) + " columns, " +
                               std::to_string(m.rows) + " rows)");
    // Counts only the bytes after the header: a 14-byte grid file declaring 5 widths has 4 and is
    // refused. A grid declaring 0 passes with an empty table.
    if (size - header < count)
        return Refuse(why, "damaged (" + std::to_string(count) + " widths declared, " +
                               std::to_string(size - header) + " present)");
    m.widths.assign(data + header, data + header + count);
    out = std::move(m);
    return true;
}

bool ReadFontMetricsFile(const char* name, MetricsLayout layout, FontMetrics& out,
                         std::string* why) {
    out = FontMetrics{};
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!log::ReadNamedFile(name, HeaderSize(layout) + 0xFFFF, bytes, reason))
        return Refuse(why, std::move(reason));
    return ParseFontMetrics(bytes.data(), bytes.size(), out, layout, why);
}

std::vector<uint8_t> EncodeFontMetrics(const FontMetrics& m) {
    // Clamped before the cast so that the stored count matches the bytes written: 70000 widths
    // give 65535, where a bare cast would store 4464.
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
