// libFuzzer target: the font metrics-file reader on arbitrary bytes. An accepted file has a
// grid and exactly its WidthCount widths (the last one is read, so a short table trips ASan),
// and writing it back gives the bytes it was read from.
#include "engine/gui/fonts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krel::gui::FontMetrics metrics;
    if (!krel::gui::ParseFontMetrics(data, size, metrics)) return 0;
    if (metrics.columns == 0 || metrics.rows == 0) std::abort();
    const size_t count = size_t(data[0] | (data[1] << 8));
    if (metrics.widths.size() != count) std::abort();
    if (count != 0) {
        volatile uint8_t last = metrics.widths[count - 1];
        (void)last;
    }
    const std::vector<uint8_t> written = krel::gui::EncodeFontMetrics(metrics);
    if (written.size() > size || std::memcmp(written.data(), data, written.size()) != 0)
        std::abort();
    return 0;
}
