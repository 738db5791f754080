// libFuzzer target: the font metrics-file reader on arbitrary bytes, in both layouts. An
// accepted file has a grid and exactly its WidthCount widths (the last one is read, so a short
// table trips ASan), and a grid file written back gives the bytes it was read from.
#include "engine/gui/font_metrics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using krel::gui::MetricsLayout;
    for (MetricsLayout layout : {MetricsLayout::Grid, MetricsLayout::Row}) {
        krel::gui::FontMetrics metrics;
        if (!krel::gui::ParseFontMetrics(data, size, metrics, layout)) continue;
        if (metrics.columns == 0 || metrics.rows == 0) std::abort();
        const size_t count = size_t(data[0] | (data[1] << 8));
        if (metrics.widths.size() != count) std::abort();
        if (count != 0) {
            volatile uint8_t last = metrics.widths[count - 1];
            (void)last;
        }
        if (layout != MetricsLayout::Grid) continue;
        const std::vector<uint8_t> written = krel::gui::EncodeFontMetrics(metrics);
        if (written.size() > size || std::memcmp(written.data(), data, written.size()) != 0)
            std::abort();
    }
    return 0;
}
