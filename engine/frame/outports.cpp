// Out ports: a fixed table of four, entry 0 the main out port. Pointers into the table stay
// valid for the life of the library.
#include "engine/frame/outports.h"

#include "engine/frame/frame.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <cstring>

namespace krel::outports {
namespace {

std::array<TOutPort, 4> g_ports{};
int g_count = 1;
int g_clientWidth = 0;
int g_clientHeight = 0;

void SetDefaultWorld(TOutPort& p) {
    p.Left = 0.0;
    p.Right = 4.0;
    p.Bottom = 3.0;
    p.Top = 0.0;
}

int32_t Scale(int32_t v, double s) {
    return int32_t(std::nearbyint(double(v) * s));
}

} // namespace

TOutPort& At(int index) {
    return g_ports[size_t(index & 3)];
}
TOutPort& Current() {
    return At(CurrentOutPortIndex());
}
int Count() {
    return g_count;
}

void Reset(int clientWidth, int clientHeight) {
    std::memset(g_ports.data(), 0, sizeof g_ports);
    g_clientWidth = clientWidth;
    g_clientHeight = clientHeight;
    TOutPort& main = g_ports[0];
    main.Enabled = 1;
    main.Width = clientWidth;
    main.Height = clientHeight;
    SetDefaultWorld(main);
    g_count = 1;
    Frame().currentOutPort = 0;
}

void Rescale(int newWidth, int newHeight) {
    // A size of 0 can be scaled neither from nor to: the ports keep their rectangles, and a
    // new size of 0 is not stored either.
    if (newWidth <= 0 || newHeight <= 0) return;
    if (g_clientWidth > 0 && g_clientHeight > 0) {
        const double sx = double(newWidth) / g_clientWidth;
        const double sy = double(newHeight) / g_clientHeight;
        for (TOutPort& p : g_ports) {
            if (!p.Enabled) continue;
            p.X = Scale(p.X, sx);
            p.Y = Scale(p.Y, sy);
            p.Width = Scale(p.Width, sx);
            p.Height = Scale(p.Height, sy);
        }
    }
    g_clientWidth = newWidth;
    g_clientHeight = newHeight;
}

void ClientSize(int& width, int& height) {
    width = g_clientWidth;
    height = g_clientHeight;
}

void Apply(const TOutPort& p) {
    glViewport(p.X, p.Y, p.Width, p.Height);
    glScissor(p.X, p.Y, p.Width, p.Height);
    glLoadIdentity();
    gluOrtho2D(p.Left, p.Right, p.Bottom, p.Top);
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
    if (!HasRenderingContext() || outports::g_count > 3) return nullptr;
    for (TOutPort& p : outports::g_ports) {
        if (p.Enabled) continue;
        ++outports::g_count;
        p.Enabled = 1;
        p.X = X;
        p.Y = Y;
        p.Width = Width;
        p.Height = Height;
        outports::SetDefaultWorld(p);
        p.FrameInterval = FrameInterval;
        glEnable(GL_SCISSOR_TEST);
        return &p;
    }
    return nullptr;
}

KREL_API void krelDeleteOutPort(POutPort OutPort) {
    // Only entries of the table are accepted; anything else is ignored.
    bool entry = false;
    for (const TOutPort& p : outports::g_ports)
        entry = entry || OutPort == &p;
    if (!entry) return;
    if (!OutPort->Enabled || outports::g_count == 0) return;
    OutPort->Enabled = 0;
    --outports::g_count;
    if (outports::g_count <= 1 && HasRenderingContext()) glDisable(GL_SCISSOR_TEST);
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
