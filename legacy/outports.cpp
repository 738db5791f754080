// The legacy build's out-port table, on the out-port arithmetic both builds share.
#include "legacy/outports.h"

#include "engine/frame/frame.h"
#include "engine/frame/outport_table.h"
#include "engine/platform/platform.h"

namespace krel::legacy::outports {
namespace {

krel::outports::Table<TOutPort> g_table;

} // namespace

TOutPort& At(int index) {
    return g_table.At(index);
}
TOutPort& Current() {
    return g_table.At(CurrentOutPortIndex());
}
int Count() {
    return g_table.Count();
}

void Reset(int clientWidth, int clientHeight) {
    g_table.Reset(clientWidth, clientHeight);
    Frame().currentOutPort = 0;
}

void Rescale(int newWidth, int newHeight) {
    g_table.Rescale<float>(newWidth, newHeight);
}

void Apply(const TOutPort& port) {
    krel::outports::ApplyView(port);
}

bool BeginFrame(TOutPort& port, uint32_t now) {
    return krel::outports::BeginFrame(port, now);
}

void WorldPoint(int x, int y, float& wx, float& wy) {
    int width = 0, height = 0;
    g_table.ClientSize(width, height);
    const TOutPort& main = g_table.At(0);
    // Without a client area (no rendering context yet) every point maps to the origin.
    wx = width > 0 ? float(double(x) / width * main.Right) : 0.0f;
    wy = height > 0 ? float(double(y) / height * main.Bottom) : 0.0f;
}

} // namespace krel::legacy::outports

using namespace krel::legacy;
namespace plat = krel::plat;

extern "C" {

KREL_API POutPort krelGetMainOutPort(void) {
    return &outports::At(0);
}

KREL_API POutPort krelAddOutPort(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                 uint16_t FrameInterval) {
    // The table is laid out anew when the rendering context is made: an out port added without
    // one would not survive.
    if (!plat::HasGLContext()) return nullptr;
    TOutPort* p = outports::g_table.Add(X, Y, Width, Height, FrameInterval);
    if (p) glEnable(GL_SCISSOR_TEST);
    return p;
}

KREL_API void krelApplyMainOutPortChanges(void) {
    if (plat::HasGLContext()) outports::Apply(outports::At(0));
}

KREL_API void krelGetWorldCoord(int16_t X, int16_t Y, float* WX, float* WY) {
    float wx = 0, wy = 0;
    outports::WorldPoint(X, Y, wx, wy);
    if (WX) *WX = wx;
    if (WY) *WY = wy;
}

} // extern "C"
