// Halo (a two-colour disc about the owner), fire (a stream of two-colour discs) and fire-ex (the
// stream as textured quads, optionally animated through the texture's frames).
#include "engine/effects/effects.h"

#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/resources/textures.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace krel::effects {
namespace {

// Count + 1 points on a circle of `radius`, the first at angle 0 and the last equal to it. With
// no segments the one point lies at angle 0.
void BuildRim(TKrelPoint* shape, uint32_t count, float radius) {
    for (uint32_t i = 0; i <= count; ++i) {
        const double a = count ? 2.0 * std::numbers::pi * double(i) / double(count) : 0.0;
        shape[i] = TKrelPoint{float(radius * std::cos(a)), float(radius * std::sin(a))};
    }
}

// Outline segments that fit the engine's shape array (the field may have been rewritten).
uint32_t Segments(const TEffect& e) {
    const uint32_t points = ArraysOf(e).shapeCount;
    return points ? std::min(e.Count, points - 1) : 0;
}

// Shared creation of the two fire kinds: pool of Life div Interval + 5, jitter and fading on.
PEffect NewFire(TEffectType type, float radius, float size, TKrelPoint offset, TKrelPoint velocity,
                uint32_t interval, uint32_t life, uint64_t shapePoints) {
    if (interval == 0 || life == 0) return nullptr;
    ArraySizes sizes;
    sizes.particles = uint64_t(life / interval) + 5;
    sizes.shape = shapePoints;
    PEffect e = NewEffect(type, sizes);
    if (!e) return nullptr;
    e->Radius = radius;
    e->Size = size;
    e->Offset = offset;
    e->Velocity = velocity;
    e->Interval = interval;
    e->Life = life;
    e->RandomX = 1;
    e->RandomY = 1;
    e->FadeOut = 1;
    return e;
}

// Emits one particle when emission is on and the interval has passed.
void Emit(TEffect& e, const Pass& pass, const Arrays& a) {
    if (!e.Emitting || !Tick(e, pass.now)) return;
    TParticle& p = TakeRingSlot(e, a.particles, a.particleCount);
    p.BirthTime = pass.now;
    p.Life = e.Life;
    p.Velocity = e.Velocity;
    p.Pos.x = e.RandomX ? float(pass.cx - e.Radius + Random() * e.Radius * 2) : pass.cx;
    p.Pos.y = e.RandomY ? float(pass.cy - e.Radius + Random() * e.Radius * 2) : pass.cy;
    p.Alive = 1;
}

// Expiry, then motion of a living particle.
void AgeAndMove(TParticle& p, const Pass& pass) {
    if (Expired(p, pass.now)) {
        p.Alive = 0;
        return;
    }
    p.Pos.x += p.Velocity.x * float(pass.step);
    p.Pos.y += p.Velocity.y * float(pass.step);
}

} // namespace

void DrawHalo(TEffect& e, const Pass& pass) {
    if (e.Count < 3) return;
    const TKrelPoint* shape = ArraysOf(e).shape;
    const uint32_t segments = Segments(e);
    BeginGradients();
    // The stretch acts about the halo's own centre.
    const bool stretched = e.Size != 0;
    float cx = pass.cx, cy = pass.cy;
    if (stretched) {
        glPushMatrix();
        glTranslatef(cx, cy, 0);
        glScalef(e.Size, 1, 1);
        cx = cy = 0;
    }
    glBegin(GL_TRIANGLE_FAN);
    gl::Color(e.CenterColor.r, e.CenterColor.g, e.CenterColor.b, e.CenterColor.a);
    glVertex2f(cx, cy);
    gl::Color(e.EdgeColor.r, e.EdgeColor.g, e.EdgeColor.b, e.EdgeColor.a);
    for (uint32_t i = 0; i <= segments; ++i)
        glVertex2f(cx + shape[i].x, cy + shape[i].y);
    glEnd();
    if (stretched) glPopMatrix();
    EndGradients();
}

void DrawFire(TEffect& e, const Pass& pass) {
    const Arrays& a = ArraysOf(e);
    if (e.Count == 0 || a.particleCount == 0) return;
    Emit(e, pass, a);
    const uint32_t segments = Segments(e);
    const TKRELColor& in = e.CenterColor;
    const TKRELColor& out = e.EdgeColor;
    BeginGradients();
    for (uint32_t i = 0; i < a.particleCount; ++i) {
        TParticle& p = a.particles[i];
        if (!p.Alive) continue;
        const float fade = e.FadeOut ? 1 - AgeFraction(p, pass.now, p.Life) : 1;
        glBegin(GL_TRIANGLE_FAN);
        gl::Color(in.r, in.g, in.b, in.a * fade);
        glVertex2f(p.Pos.x, p.Pos.y);
        gl::Color(out.r, out.g, out.b, out.a * fade);
        for (uint32_t j = 0; j <= segments; ++j)
            glVertex2f(p.Pos.x + a.shape[j].x, p.Pos.y + a.shape[j].y);
        glEnd();
        AgeAndMove(p, pass);
    }
    EndGradients();
}

void DrawFireEx(TEffect& e, const Pass& pass) {
    const Arrays& a = ArraysOf(e);
    if (a.particleCount == 0) return;
    Emit(e, pass, a);
    const TKrelPoint* q = a.shape;
    textures::Apply(e.Texture);
    // Fading needs blending whether or not the texture has an alpha channel.
    if (e.FadeOut) gl::Enable(gl::Cap::Blend);
    glBegin(GL_QUADS);
    for (uint32_t i = 0; i < a.particleCount; ++i) {
        const TParticle& p = a.particles[i];
        if (!p.Alive) continue;
        const float f = AgeFraction(p, pass.now, p.Life);
        if (e.FadeOut) gl::Color(1, 1, 1, 1 - f);
        float u = 0, w = 1;
        if (e.Frames >= 2) {
            // Past its life (the last frame it is drawn in) a particle shows the last frame.
            const uint32_t k =
                p.Frame == 1024 ? uint32_t(float(e.Frames - 1) * std::min(f, 1.0f)) : p.Frame;
            w = 1.0f / float(e.Frames);
            u = float(k) * w;
        }
        glTexCoord2f(u, 1);
        glVertex2f(p.Pos.x + q[0].x, p.Pos.y + q[0].y);
        glTexCoord2f(u, 0);
        glVertex2f(p.Pos.x + q[1].x, p.Pos.y + q[1].y);
        glTexCoord2f(u + w, 0);
        glVertex2f(p.Pos.x + q[2].x, p.Pos.y + q[2].y);
        glTexCoord2f(u + w, 1);
        glVertex2f(p.Pos.x + q[3].x, p.Pos.y + q[3].y);
    }
    glEnd();
    textures::UnApply();
    for (uint32_t i = 0; i < a.particleCount; ++i)
        if (a.particles[i].Alive) AgeAndMove(a.particles[i], pass);
}

} // namespace krel::effects

using namespace krel;
using namespace krel::effects;

extern "C" {

KREL_API PEffect krelAddHaloEffect(uint32_t Segments, float Radius, TKRELColor CenterColor,
                                   TKRELColor EdgeColor, TKrelPoint Offset) {
    ArraySizes sizes;
    sizes.shape = uint64_t(Segments) + 1;
    PEffect e = NewEffect(etHalo, sizes);
    if (!e) return nullptr;
    e->Count = Segments;
    e->Radius = Radius;
    e->CenterColor = CenterColor;
    e->EdgeColor = EdgeColor;
    e->Offset = Offset;
    e->LastTime = 0; // the halo does not use time
    BuildRim(e->Shape, Segments, Radius);
    return e;
}

KREL_API PEffect krelAddFireEffect(float Radius, float Size, TKrelPoint Offset, TKrelPoint Velocity,
                                   uint32_t Segments, uint32_t Interval, uint32_t Life) {
    PEffect e =
        NewFire(etFire, Radius, Size, Offset, Velocity, Interval, Life, uint64_t(Segments) + 1);
    if (!e) return nullptr;
    e->Count = Segments;
    e->CenterColor = TKRELColor{1, 1, 0, 1};
    e->EdgeColor = TKRELColor{1, 0.5f, 0, 0};
    BuildRim(e->Shape, Segments, Size);
    return e;
}

KREL_API PEffect krelAddFireExEffect(float Radius, float Size, TKrelPoint Offset,
                                     TKrelPoint Velocity, uint32_t Interval, uint32_t Life,
                                     uint32_t Frames, PTexture Texture) {
    if (!Texture) return nullptr;
    PEffect e = NewFire(etFireEx, Radius, Size, Offset, Velocity, Interval, Life, 4);
    if (!e) return nullptr;
    e->Frames = Frames;
    e->Texture = Texture;
    QuadCorners(e->Shape, Size);
    return e;
}

} // extern "C"
