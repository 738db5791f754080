// The application-driven particle system (emission and update callbacks, a built-in integrator,
// textured quads or two-colour hexagons) and the ready-made explosion.
#include "engine/effects/effects.h"

#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/platform/platform.h"
#include "engine/resources/textures.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace krel::effects {
namespace {

// Shape of a particles effect: a closed hexagon (points 0 to 6), then the quad corners (7 to 10).
constexpr uint32_t kHexagon = 0;
// The quad corners follow the seven hexagon points, so 7 + 4 = 11 points share one array.
constexpr uint32_t kQuad = 7;
constexpr uint32_t kShapePoints = 11;

// Calls an application callback with the pool; false when the effect must not be touched
// afterwards (deleted by the callback, or the engine stopped).
bool Call(TParticlesProc proc, TEffect& e, const Arrays& a, uint32_t now) {
    // The callback gets NextIndex by address, so the place it has reached in the pool stays in the
    // effect between calls.
    proc(a.particles, a.particleCount, now, &e.NextIndex);
    gl::Forget(); // the application may have changed GL state
    // The record can still be read if the callback deleted it, because Release only marks and
    // retires it while DrawSlots is walking.
    return !Gone(e);
}

void DrawTextured(TEffect& e, const Arrays& a, uint32_t now) {
    textures::Apply(e.Texture);
    // Fading needs blending whether or not the texture has an alpha channel.
    if (e.FadeOut) gl::Enable(gl::Cap::Blend);
    const TKrelPoint* q = a.shape + kQuad;
    float w = 1;
    // Frames lie side by side in the texture: with 4 frames w is 0.25, and frame 2 spans u from
    // 0.5 to 0.75. Zero or one frame takes the full width.
    if (e.Frames >= 2) w = 1.0f / float(e.Frames);
    for (uint32_t i = 0; i < a.particleCount; ++i) {
        const TParticle& p = a.particles[i];
        if (!p.Alive) continue;
        glPushMatrix();
        glTranslatef(p.Pos.x, p.Pos.y, 0);
        if (p.Angle != 0) glRotatef(p.Angle, 0, 0, 1);
        // A Scale of 0 stands for unscaled, so a zero-filled particle keeps the size of the shape.
        if (p.Scale != 0) glScalef(p.Scale, p.Scale, 0);
        glBegin(GL_QUADS);
        if (e.FadeOut) gl::Color(1, 1, 1, 1 - AgeFraction(p, now, p.Life));
        const float u = e.Frames >= 2 ? float(p.Frame) * w : 0;
        glTexCoord2f(u, 1);
        glVertex2f(q[0].x, q[0].y);
        glTexCoord2f(u, 0);
        glVertex2f(q[1].x, q[1].y);
        glTexCoord2f(u + w, 0);
        glVertex2f(q[2].x, q[2].y);
        glTexCoord2f(u + w, 1);
        glVertex2f(q[3].x, q[3].y);
        glEnd();
        glPopMatrix();
    }
    textures::UnApply();
}

void DrawHexagons(const TEffect& e, const Arrays& a, uint32_t now) {
    const TKRELColor& in = e.CenterColor;
    const TKRELColor& out = e.EdgeColor;
    const TKrelPoint* hex = a.shape + kHexagon;
    BeginGradients();
    for (uint32_t i = 0; i < a.particleCount; ++i) {
        const TParticle& p = a.particles[i];
        if (!p.Alive) continue;
        const float fade = e.FadeOut ? 1 - AgeFraction(p, now, p.Life) : 1;
        const float s = p.Scale != 0 ? p.Scale : 1;
        glBegin(GL_TRIANGLE_FAN);
        gl::Color(in.r, in.g, in.b, in.a * fade);
        glVertex2f(p.Pos.x, p.Pos.y);
        gl::Color(out.r, out.g, out.b, out.a * fade);
        // Seven points around the centre make six triangles; the last repeats the first and closes
        // the fan.
        for (uint32_t j = 0; j < 7; ++j)
            glVertex2f(p.Pos.x + s * hex[j].x, p.Pos.y + s * hex[j].y);
        glEnd();
    }
    EndGradients();
}

// The built-in integrator: position by the velocity before this step's acceleration.
void Move(const Arrays& a, uint32_t now, uint32_t step) {
    const float dt = float(step);
    for (uint32_t i = 0; i < a.particleCount; ++i) {
        TParticle& p = a.particles[i];
        if (!p.Alive) continue;
        // With velocity 0.1, acceleration 0.01 and a step of 10, the particle moves by 1 and its
        // velocity then becomes 0.2.
        p.Pos.x += p.Velocity.x * dt;
        p.Pos.y += p.Velocity.y * dt;
        p.Velocity.x += p.Accel.x * dt;
        p.Velocity.y += p.Accel.y * dt;
        // Spin and growth start only once Angle or Scale is non-zero; with both at 0 their speeds
        // have no effect.
        if (p.Angle != 0 || p.Scale != 0) {
            p.Angle += p.AngleSpeed * dt;
            p.Scale += p.ScaleSpeed * dt;
        }
        if (Expired(p, now)) p.Alive = 0;
    }
}

} // namespace

// Emission comes before drawing, so new particles show in the same pass, and movement comes last,
// so they are first drawn where they were born. An empty pool returns before any callback is
// called.
void DrawParticles(TEffect& e, const Pass& pass) {
    const Arrays& a = ArraysOf(e);
    if (a.particleCount == 0) return;
    // Tick is not consulted while Emitting is clear, but it is when OnEmit is null.
    if (e.Emitting && Tick(e, pass.now) && e.OnEmit) {
        if (!Call(e.OnEmit, e, a, pass.now)) return;
    }
    if (textures::Live(e.Texture)) // a deleted texture is none
        DrawTextured(e, a, pass.now);
    else
        DrawHexagons(e, a, pass.now);
    // An update callback replaces Move entirely, so it must also move particles and clear Alive on
    // expired ones. Its result can be ignored because nothing touches the effect afterwards.
    if (e.OnUpdate)
        Call(e.OnUpdate, e, a, pass.now);
    else
        Move(a, pass.now, pass.step);
}

} // namespace krel::effects

using namespace krel;
using namespace krel::effects;

extern "C" {

KREL_API PEffect krelAddParticles(TParticlesProc OnEmit, TParticlesProc OnUpdate, float Size,
                                  uint32_t Interval, uint32_t Count, uint32_t Frames,
                                  PTexture Texture) {
    if (Interval == 0) return nullptr;
    ArraySizes sizes;
    sizes.particles = Count;
    sizes.shape = kShapePoints;
    PEffect e = NewEffect(etParticles, sizes);
    if (!e) return nullptr;
    e->Size = Size;
    e->Interval = Interval;
    e->OnEmit = OnEmit;
    e->OnUpdate = OnUpdate;
    e->Frames = Frames;
    e->Texture = Texture;
    e->CenterColor = TKRELColor{1, 1, 0, 1};
    e->EdgeColor = TKRELColor{1, 0.5f, 0, 0};
    const float s = Size;
    // Points are 60 degrees apart; i % 6 makes point 6 exactly equal to point 0, with no rounding
    // gap.
    for (uint32_t i = 0; i <= 6; ++i) {
        const double a = 2.0 * std::numbers::pi * double(i % 6) / 6.0;
        e->Shape[kHexagon + i] = TKrelPoint{float(s * std::cos(a)), float(s * std::sin(a))};
    }
    QuadCorners(e->Shape + kQuad, s);
    return e;
}

// Fills the pool from index 0, overwriting particles still alive there. Fields not assigned here,
// such as Accel and Angle, keep their earlier values.
KREL_API void krelMakeExplode(PEffect Effect, uint32_t Life, uint32_t LifeSpread, uint32_t Count,
                              float Speed, float SpeedSpread, float ScaleSpeed, TKrelPoint Center) {
    if (!Effect || Effect->EffectType != etParticles) return;
    SeedRandom(plat::TickCount());
    const uint32_t now = EngineTime();
    const Arrays& a = ArraysOf(*Effect);
    // Never beyond the pool.
    const uint32_t n = std::min(Count, a.particleCount);
    for (uint32_t i = 0; i < n; ++i) {
        TParticle& p = a.particles[i];
        p.Alive = 1;
        // DrawHexagons takes its colours from the effect, not from these copies.
        p.StartColor = Effect->CenterColor;
        p.EndColor = Effect->EdgeColor;
        p.BirthTime = now;
        const double r1 = Random(), r2 = Random(), r3 = Random(), r4 = Random();
        // Life 1000 with LifeSpread 200 and r1 at 0.25 gives 800 + 100 = 900.
        p.Life = Life - LifeSpread + uint32_t(std::llround(r1 * double(LifeSpread) * 2));
        p.Pos = Center;
        const double angle = r2 * std::numbers::pi * 2;
        // The spread shifts each axis separately: SpeedSpread 0.02 with r4 at 0.75 adds 0.01 to x.
        p.Velocity.x = float(Speed * std::sin(angle) - SpeedSpread + r4 * SpeedSpread * 2);
        p.Velocity.y = float(Speed * std::cos(angle) - SpeedSpread + r3 * SpeedSpread * 2);
        if (ScaleSpeed != 0) {
            // Starting at 1 keeps the first size unchanged and lets Move apply ScaleSpeed, which
            // it skips while Angle and Scale are both 0.
            p.Scale = 1;
            p.ScaleSpeed = ScaleSpeed;
        }
    }
}

} // extern "C"
