// Lightning: branches of evenly spaced vertices displaced sideways at random, redrawn at a fixed
// interval; each branch is a core line inside a glow that fades to transparent on both sides.
#include "engine/effects/effects.h"

#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"

#include <GL/gl.h>

#include <algorithm>

namespace krel::effects {
namespace {

// Draws new displacements for every branch: main bolts jitter each vertex about the axis, side
// branches walk from their first vertex.
void Regenerate(const Arrays& a) {
    for (uint32_t b = 0; b < a.branchCount; ++b) {
        TThorPart& part = a.branches[b];
        float* y = a.offsets + size_t(b) * a.vertices;
        const double amp = part.Amplitude;
        if (part.MainBolt) {
            for (uint32_t j = 0; j < a.vertices; ++j)
                y[j] = float(amp * Random() - amp / 2);
        } else {
            for (uint32_t j = 1; j < a.vertices; ++j)
                y[j] = float(y[j - 1] + amp * Random() - amp / 2);
        }
    }
}

// Half of a branch's glow: a strip from the line (EdgeColor) to `side` (transparent).
void Glow(const float* y, uint32_t last, float dx, float side, const TKRELColor& c) {
    glBegin(GL_QUAD_STRIP);
    for (uint32_t j = 0; j <= last; ++j) {
        const float x = float(j) * dx;
        gl::Color(c.r, c.g, c.b, 0);
        glVertex2f(x, y[j] + side);
        gl::Color(c.r, c.g, c.b, c.a);
        glVertex2f(x, y[j]);
    }
    glEnd();
}

} // namespace

void DrawThor(TEffect& e, const Pass& pass) {
    const Arrays& a = ArraysOf(e);
    if (Tick(e, pass.now)) Regenerate(a);

    glPushMatrix();
    glTranslatef(pass.cx, pass.cy, 0);
    glRotatef(e.Angle, 0, 0, 1);
    BeginGradients();
    const uint32_t branches = std::min(e.Count, a.branchCount);
    for (uint32_t b = 0; b < branches; ++b) {
        const TThorPart& part = a.branches[b];
        // A line needs two vertices; LastIndex may shorten the branch, never lengthen it.
        if (a.vertices < 2) continue;
        const uint32_t last = std::min(part.LastIndex, a.vertices - 1);
        if (last == 0) continue;
        const float* y = a.offsets + size_t(b) * a.vertices;
        const float dx = e.Length / float(last);
        const float amp = part.Amplitude;
        Glow(y, last, dx, amp, e.EdgeColor);
        Glow(y, last, dx, -amp, e.EdgeColor);
        if (part.LineWidth != 0) gl::LineWidth(part.LineWidth);
        if (part.Smooth) gl::Enable(gl::Cap::LineSmooth);
        glBegin(GL_LINE_STRIP);
        gl::Color(e.CenterColor.r, e.CenterColor.g, e.CenterColor.b, e.CenterColor.a);
        for (uint32_t j = 0; j <= last; ++j)
            glVertex2f(float(j) * dx, y[j]);
        glEnd();
        gl::Disable(gl::Cap::LineSmooth);
        if (part.LineWidth != 0) gl::LineWidth(1);
    }
    EndGradients();
    glPopMatrix();
}

} // namespace krel::effects

using namespace krel::effects;

extern "C" {

KREL_API PEffect krelAddThor(uint8_t MainCount, uint8_t BranchCount, float GlowAlpha,
                             float Amplitude, float Length, float Angle, TKrelPoint Offset,
                             uint32_t Interval, uint32_t Vertices) {
    if (MainCount == 0) return nullptr;
    ArraySizes sizes;
    sizes.branches = uint64_t(MainCount) + BranchCount;
    sizes.vertices = Vertices;
    PEffect e = NewEffect(etThor, sizes);
    if (!e) return nullptr;
    e->Interval = Interval;
    e->CenterColor = TKRELColor{1, 1, 1, 1};
    e->EdgeColor = TKRELColor{0, 0.5f, 1, GlowAlpha};
    e->Offset = Offset;
    e->Length = Length;
    e->Angle = Angle;
    e->Count = uint32_t(sizes.branches);
    for (uint32_t i = 0; i < e->Count; ++i) {
        TThorPart& part = e->Branches[i];
        // Without vertices there is no last one: the branch is empty.
        part.LastIndex = Vertices ? Vertices - 1 : 0;
        part.Amplitude = Amplitude;
        part.MainBolt = i < MainCount;
    }
    Regenerate(ArraysOf(*e));
    return e;
}

} // extern "C"
