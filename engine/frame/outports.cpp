// Out ports: a fixed table of four, entry 0 the main out port. Pointers into the table stay
// valid for the life of the library.
#include "engine/frame/outports.h"

#include "engine/frame/frame.h"
#include "engine/frame/outport_table.h"

namespace krel::outports {
namespace {

Table<TOutPort> g_table;

} // namespace

TOutPort& At(int index) {
    return g_table.At(index);
}
TOutPort& Current() {
    return At(CurrentOutPortIndex());
}
int Count() {
    return g_table.Count();
}

void Reset(int clientWidth, int clientHeight) {
    g_table.Reset(clientWidth, clientHeight);
    Frame().currentOutPort = 0;
}

void Rescale(int newWidth, int newHeight) {
    g_table.Rescale<double>(newWidth, newHeight);
}

void ClientSize(int& width, int& height) {
    g_table.ClientSize(width, height);
}

void Apply(const TOutPort& p) {
    ApplyView(p);
}

} // namespace krel::outports

using namespace krel;

extern "C" {

KREL_API POutPort krelGetMainOutPort(void) {
    return &outports::At(0);
}

KREL_API POutPort krelAddOutPort(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                 uint16_t FrameInterval) {
    // The table is laid out anew when the rendering context is made: an out port added without
    // one would not survive, and its scissor switch would reach no context.
    if (!HasRenderingContext()) return nullptr;
    TOutPort* p = outports::g_table.Add(X, Y, Width, Height, FrameInterval);
    if (p) glEnable(GL_SCISSOR_TEST);
    return p;
}

KREL_API void krelDeleteOutPort(POutPort OutPort) {
    // Only entries of the table are accepted; anything else is ignored.
    if (outports::g_table.Delete(OutPort) && HasRenderingContext()) glDisable(GL_SCISSOR_TEST);
}

KREL_API void krelApplyMainOutPortChanges(void) {
    if (HasRenderingContext()) outports::Apply(outports::At(0));
}

KREL_API void krelGetWorldCoord(int16_t X, int16_t Y, float* WX, float* WY) {
    const TOutPort& p = outports::Current();
    // An out port without a size maps everything to its left / top edge. The differences are
    // taken in double: any out-port position minus any pixel fits, where int would overflow.
    const double fx = p.Width != 0 ? (double(X) - double(p.X)) / p.Width : 0.0;
    const double fy = p.Height != 0 ? (double(Y) - double(p.Y)) / p.Height : 0.0;
    if (WX) *WX = float(p.Left + fx * (p.Right - p.Left));
    if (WY) *WY = float(p.Top + fy * (p.Bottom - p.Top));
}

KREL_API void krelScissorTest(uint8_t Enable, uint8_t /*Second*/) {
    if (!HasRenderingContext()) return;
    if (Enable)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}

} // extern "C"
