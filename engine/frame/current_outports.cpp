// The current build's out ports: the shared table with its record (rescaled in double
// precision), world coordinates of the current out port, and the calls only its interface has
// (deleting an out port, the scissor switch). Pointers into the table stay valid for the life
// of the library.
#include "engine/frame/current_outports.h"

#include "engine/frame/frame.h"
#include "engine/frame/outport_table.h"

namespace krel::outports {
namespace {

Table<TOutPort, double> g_table;

// The current out port's world point of a client pixel. An out port without a size maps
// everything to its left / top edge. The differences are taken in double: any out-port
// position minus any pixel fits, where int would overflow.
void CurrentWorldPoint(int x, int y, float& wx, float& wy) {
    const TOutPort& p = g_table.Current();
    const double fx = p.Width != 0 ? (double(x) - double(p.X)) / p.Width : 0.0;
    const double fy = p.Height != 0 ? (double(y) - double(p.Y)) / p.Height : 0.0;
    wx = float(p.Left + fx * (p.Right - p.Left));
    wy = float(p.Top + fy * (p.Bottom - p.Top));
}

} // namespace

TOutPort& At(int index) {
    return g_table.At(index);
}
TOutPort& Current() {
    return g_table.Current();
}
OutPortHooks Hooks() {
    return HooksOf<g_table>(CurrentWorldPoint);
}

} // namespace krel::outports

using namespace krel;

extern "C" {

KREL_API void krelDeleteOutPort(POutPort OutPort) {
    // Only entries of the table are accepted; anything else is ignored.
    if (outports::g_table.Delete(OutPort) && HasRenderingContext()) glDisable(GL_SCISSOR_TEST);
}

KREL_API void krelScissorTest(uint8_t Enable, uint8_t /*Second*/) {
    if (!HasRenderingContext()) return;
    if (Enable)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}

} // extern "C"
