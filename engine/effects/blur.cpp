// The blur: a ring of copies of an easy or animated owner, recorded at a fixed interval and
// drawn with the owner's texture, fading, drifting and growing as they age.
#include "engine/effects/effects.h"

#include "engine/frame/glstate.h"
#include "engine/resources/textures.h"

#include <GL/gl.h>

namespace krel::effects {
namespace {

// Records a copy of the owner into the ring slot holding the oldest copy.
void Record(TEffect& e, const Arrays& a, const Pass& pass, const TAnimSprite* anim) {
    TParticle& c = TakeRingSlot(e, a.particles, a.particleCount);
    c.Alive = 1;
    c.BirthTime = pass.now;
    c.Pos = TKrelPoint{pass.owner->X, pass.owner->Y};
    c.Velocity = e.Velocity;
    c.ScaleSpeed = e.GrowSpeed;
    c.Scale = 1;
    c.Life = e.Life;
    c.OwnerSize = TKrelPoint{pass.owner->Width, pass.owner->Height};
    if (anim) {
        c.Frame = anim->Frame;
        c.Angle = anim->Angle;
    }
}

// One copy as a quad of half-size hw x hh about the current origin.
void DrawCopy(const TParticle& c, float alpha, float hw, float hh, const TAnimSprite* anim) {
    float u0 = 0, u1 = 1, v0 = 1, v1 = 0;
    if (anim) {
        gl::Color(anim->ColorR, anim->ColorG, anim->ColorB, alpha * anim->ColorA);
        // The frame's cell in the owner's grid; a grid without columns or rows has no cell.
        if (anim->FramesX == 0 || anim->FramesY == 0) return;
        const float w = 1.0f / float(anim->FramesX), h = 1.0f / float(anim->FramesY);
        u0 = float(c.Frame % anim->FramesX) * w;
        u1 = u0 + w;
        v0 = 1.0f - float(c.Frame / anim->FramesX) * h;
        v1 = v0 - h;
    } else {
        gl::Color(1, 1, 1, alpha);
    }
    glBegin(GL_QUADS);
    glTexCoord2f(u0, v0);
    glVertex2f(-hw, -hh);
    glTexCoord2f(u0, v1);
    glVertex2f(-hw, hh);
    glTexCoord2f(u1, v1);
    glVertex2f(hw, hh);
    glTexCoord2f(u1, v0);
    glVertex2f(hw, -hh);
    glEnd();
}

} // namespace

void DrawBlur(TEffect& e, const Pass& pass) {
    if (pass.parentKind == pstSpriteEx || pass.parentKind == pstUserObject) return;
    const Arrays& a = ArraysOf(e);
    if (a.particleCount == 0) return;
    const TAnimSprite* anim =
        pass.parentKind == pstAnimSprite ? static_cast<const TAnimSprite*>(pass.record) : nullptr;
    if (Tick(e, pass.now)) Record(e, a, pass, anim);

    textures::Apply(pass.owner->Texture);
    // The copies fade whether or not the owner's texture has an alpha channel.
    gl::Enable(gl::Cap::Blend);
    const float baseW = pass.owner->Width / 2, baseH = pass.owner->Height / 2;
    // Oldest copy first, so the newest is drawn last.
    uint32_t i = e.NextIndex < a.particleCount ? e.NextIndex : 0;
    for (uint32_t k = 0; k < a.particleCount; ++k, i = i + 1 == a.particleCount ? 0 : i + 1) {
        TParticle& c = a.particles[i];
        if (!c.Alive) continue;
        const float f = AgeFraction(c, pass.now, e.Life);
        const float alpha = (1 - f * e.EdgeColor.a) * e.CenterColor.a;
        float hw = baseW, hh = baseH;
        glPushMatrix();
        glTranslatef(c.Pos.x + hw, c.Pos.y + hh, 0);
        if (anim && c.Angle != 0) glRotatef(c.Angle, 0, 0, 1);
        if (c.ScaleSpeed != 0) {
            hw *= c.Scale;
            hh *= c.Scale;
        }
        DrawCopy(c, alpha, hw, hh, anim);
        glPopMatrix();
        // Growth and drift are per drawn frame.
        if (c.ScaleSpeed != 0) c.Scale += c.ScaleSpeed;
        c.Pos.x += c.Velocity.x;
        c.Pos.y += c.Velocity.y;
    }
    textures::UnApply();

    for (uint32_t k = 0; k < a.particleCount; ++k) {
        TParticle& c = a.particles[k];
        if (c.Alive && Expired(c, pass.now)) c.Alive = 0;
    }
}

} // namespace krel::effects

using namespace krel::effects;

extern "C" {

KREL_API PEffect krelAddBlur(uint32_t Count, uint32_t Interval, float GrowSpeed, float StartAlpha,
                             float EndAlpha, TKrelPoint Velocity) {
    if (Interval == 0) return nullptr;
    ArraySizes sizes;
    sizes.particles = Count;
    PEffect e = NewEffect(etBlur, sizes);
    if (!e) return nullptr;
    e->Interval = Interval;
    e->Life = Count * Interval;
    e->CenterColor.a = StartAlpha;
    e->EdgeColor.a = 1 - EndAlpha;
    e->Velocity = Velocity;
    e->GrowSpeed = GrowSpeed;
    return e;
}

} // extern "C"
