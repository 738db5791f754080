// The legacy build's out ports: the shared table with the legacy record (rescaled in single
// precision), and the legacy world-coordinate rule.
#include "legacy/outports.h"

#include "engine/frame/outport_table.h"

namespace krel::legacy::outports {
namespace {

krel::outports::Table<TOutPort, float> g_table;

} // namespace

TOutPort& Current() {
    return g_table.Current();
}

void WorldPoint(int x, int y, float& wx, float& wy) {
    int width = 0, height = 0;
    g_table.ClientSize(width, height);
    const TOutPort& main = g_table.At(0);
    // Without a client area (no rendering context yet) every point maps to the origin.
    wx = width > 0 ? float(double(x) / width * main.Right) : 0.0f;
    wy = height > 0 ? float(double(y) / height * main.Bottom) : 0.0f;
}

OutPortHooks Hooks() {
    return krel::outports::HooksOf<g_table>(WorldPoint);
}

} // namespace krel::legacy::outports
