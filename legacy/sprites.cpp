// The legacy sprite lists: easy, extended and animated sprites and user objects, each kind in a
// list of its own, drawn by z level; frame animation with the one-shot mode that deletes its
// sprite; corner computation and sizing.
#include "legacy/sprites.h"

#include "engine/frame/glstate.h"
#include "legacy/effects.h"
#include "legacy/lists.h"
#include "legacy/outports.h"
#include "legacy/textures.h"
#include "legacy/widgets.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace krel::legacy::sprites {
namespace {

uint8_t g_zLevels = 3;
RecordList<TEasySprite> g_easy;
RecordList<TSpriteEx> g_ex;
RecordList<TAnimSprite> g_anim;
RecordList<TUserObject> g_user;

using effects::DrawEffects;
using effects::OwnerOf;

// The four corners of an extended or animated sprite, 1 to 4 at indexes 0 to 3: the stored ones
// when Transformed, otherwise relative to the centre inside the matrix of MoveToCentre.
struct Corners {
    float x[4];
    float y[4];
};

template <class Sprite>
Corners CornersOf(const Sprite& s) {
    if (s.Transformed) return Corners{{s.X1, s.X2, s.X3, s.X4}, {s.Y1, s.Y2, s.Y3, s.Y4}};
    const float hw = s.Width / 2, hh = s.Height / 2;
    return Corners{{-hw, -hw, hw, hw}, {-hh, hh, hh, -hh}};
}

// One quad through the four corners with the texture coordinates (s, t) of each corner, under
// the sprite's own matrix unless it is drawn from its stored corners.
template <class Sprite>
void DrawQuad(const Sprite& sp, const float (&s)[4], const float (&t)[4]) {
    const Corners c = CornersOf(sp);
    if (!sp.Transformed) {
        glPushMatrix();
        glTranslatef(sp.X + sp.Width / 2, sp.Y + sp.Height / 2, 0);
        glRotatef(sp.Angle, 0, 0, 1);
    }
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        glTexCoord2f(s[k], t[k]);
        glVertex2f(c.x[k], c.y[k]);
    }
    glEnd();
    if (!sp.Transformed) glPopMatrix();
}

// One frame step by the play mode, at most one per draw. False when a one-shot sprite stands on
// its last frame (it is deleted then).
bool StepAnimation(TAnimSprite& s, uint32_t now) {
    if (s.AnimType == atOneShotForward && s.Frame == s.LastFrame) return false;
    const bool due = s.FrameDelay < 0 || int64_t(uint32_t(now - s.LastFrameTime)) >= s.FrameDelay;
    if (!due) return true;
    switch (s.AnimType) {
    case atLoopForward:
        s.Frame = s.Frame < s.LastFrame ? uint16_t(s.Frame + 1) : s.FirstFrame;
        break;
    case atLoopBack:
        s.Frame = s.Frame > s.FirstFrame ? uint16_t(s.Frame - 1) : s.LastFrame;
        break;
    case atOneForward:
    case atOneShotForward:
        if (s.Frame == s.LastFrame) return true;
        s.Frame = uint16_t(s.Frame + 1);
        break;
    case atOneBack:
        if (s.Frame == s.FirstFrame) return true;
        s.Frame = uint16_t(s.Frame - 1);
        break;
    default:
        return true;
    }
    s.LastFrameTime = now;
    return true;
}

// A user object has no position or size: its effects are drawn around the world origin.
effects::Owner OwnerOfUserObject(const TUserObject& o) {
    effects::Owner owner{};
    owner.UseEffects = o.UseEffects;
    for (int i = 0; i < 3; ++i)
        owner.Effects[i] = o.Effects[i];
    return owner;
}

} // namespace

uint8_t ZLevelsCount() {
    return g_zLevels;
}

bool IsListedSprite(const void* record) {
    return g_easy.Contains(static_cast<const TEasySprite*>(record)) ||
           g_ex.Contains(static_cast<const TSpriteEx*>(record)) ||
           g_anim.Contains(static_cast<const TAnimSprite*>(record));
}

// The walks read the list's length afresh at every step: a user object's procedure may add or
// delete records meanwhile (records taken off stay alive until the frame's pass ends).

void DrawEasySprites(uint8_t z) {
    for (size_t i = 0; i < g_easy.Size(); ++i) {
        const TEasySprite& s = *g_easy[i];
        if (s.ZLevel != z) continue;
        DrawEffects(OwnerOf(s), effects::pstEasySprite, true);
        const float hw = s.Width / 2, hh = s.Height / 2;
        glPushMatrix();
        glTranslatef(s.X + hw, s.Y + hh, 0);
        textures::Apply(s.Texture);
        gl::Color(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1);
        glVertex2f(-hw, -hh);
        glTexCoord2f(0, 0);
        glVertex2f(-hw, hh);
        glTexCoord2f(1, 0);
        glVertex2f(hw, hh);
        glTexCoord2f(1, 1);
        glVertex2f(hw, -hh);
        glEnd();
        textures::UnApply();
        glPopMatrix();
        DrawEffects(OwnerOf(s), effects::pstEasySprite, false);
    }
}

void DrawExSprites(uint8_t z) {
    for (size_t i = 0; i < g_ex.Size(); ++i) {
        const TSpriteEx& s = *g_ex[i];
        if (s.ZLevel != z) continue;
        DrawEffects(OwnerOf(s), effects::pstSpriteEx, true);
        // Blending comes only with an alpha texture: an untextured sprite is opaque.
        textures::Apply(s.Texture);
        gl::Color(s.ColorR, s.ColorG, s.ColorB, s.ColorA);
        const float s0 = s.TexX, s1 = s.TexX + s.TexWidth;
        const float t0 = s.TexY, t1 = s.TexY + s.TexHeight;
        DrawQuad(s, {s0, s0, s1, s1}, {t1, t0, t0, t1});
        textures::UnApply();
        DrawEffects(OwnerOf(s), effects::pstSpriteEx, false);
    }
}

void DrawAnimSprites(uint8_t z) {
    const uint32_t now = outports::Current().FrameTime;
    // A one-shot sprite deleted on its last frame leaves its index to the list's last sprite,
    // which is examined next.
    for (size_t i = 0; i < g_anim.Size();) {
        TAnimSprite& s = *g_anim[i];
        if (s.ZLevel != z) {
            ++i;
            continue;
        }
        DrawEffects(OwnerOf(s), effects::pstSpriteEx, true);
        if (!StepAnimation(s, now)) {
            krelDeleteAnimSprite(&s);
            continue;
        }
        float sc[4] = {0, 0, 0, 0}, tc[4] = {0, 0, 0, 0};
        // A textured sprite without frame columns or rows has no cell to show.
        const bool image = s.Texture && s.FramesX != 0 && s.FramesY != 0;
        if (image) {
            textures::Apply(s.Texture);
            const float fw = 1.0f / float(s.FramesX), fh = 1.0f / float(s.FramesY);
            const unsigned row = s.Frame / s.FramesX, column = s.Frame - row * s.FramesX;
            const float s0 = float(column) * fw, t0 = float(row) * fh;
            const float s4[4] = {s0, s0, s0 + fw, s0 + fw}, t4[4] = {t0 + fh, t0, t0, t0 + fh};
            std::copy(s4, s4 + 4, sc);
            std::copy(t4, t4 + 4, tc);
        }
        if (image || !s.Texture) {
            gl::Color(s.ColorR, s.ColorG, s.ColorB, s.ColorA);
            DrawQuad(s, sc, tc);
        }
        textures::UnApply();
        DrawEffects(OwnerOf(s), effects::pstSpriteEx, false);
        ++i;
    }
}

void DrawUserObjects(uint8_t z) {
    for (size_t i = 0; i < g_user.Size(); ++i) {
        TUserObject* o = g_user[i];
        if (o->ZLevel != z) continue;
        DrawEffects(OwnerOfUserObject(*o), effects::pstSpriteEx, true);
        if (o->Proc) {
            o->Proc();
            gl::Forget(); // the procedure may have changed GL state
        }
        DrawEffects(OwnerOfUserObject(*o), effects::pstSpriteEx, false);
    }
}

} // namespace krel::legacy::sprites

using namespace krel;
using namespace krel::legacy;
using namespace krel::legacy::sprites;

namespace {

// The defaults that extended and animated sprites share.
template <class Sprite>
void SetCommonDefaults(Sprite* s, float x, float y) {
    s->X = x;
    s->Y = y;
    s->Width = 0.5f;
    s->Height = 0.5f;
}

template <class Sprite>
void SetColour(Sprite* s) {
    s->ColorR = s->ColorG = s->ColorB = s->ColorA = 1.0f;
}

} // namespace

extern "C" {

KREL_API void krelSetZLevelsCount(uint8_t Count) {
    g_zLevels = Count;
}

KREL_API PEasySprite krelAddEasySprite(float X, float Y) {
    PEasySprite s = g_easy.Add();
    if (s) SetCommonDefaults(s, X, Y);
    return s;
}

KREL_API PSpriteEx krelAddSpriteEx(float X, float Y) {
    PSpriteEx s = g_ex.Add();
    if (!s) return nullptr;
    SetCommonDefaults(s, X, Y);
    SetColour(s);
    s->TexWidth = 1.0f;
    s->TexHeight = 1.0f;
    return s;
}

KREL_API PAnimSprite krelAddAnimSprite(float X, float Y) {
    PAnimSprite s = g_anim.Add();
    if (!s) return nullptr;
    SetCommonDefaults(s, X, Y);
    SetColour(s);
    s->FramesX = 1;
    s->FramesY = 1;
    s->Reserved = 1;
    s->FrameDelay = -1;
    s->AnimType = atLoopForward;
    s->LastFrameTime = outports::Current().FrameTime;
    return s;
}

KREL_API PUserObject krelAddUserObject(uint8_t ZLevel, TUserProc Proc) {
    PUserObject o = g_user.Add();
    if (!o) return nullptr;
    o->ZLevel = ZLevel;
    o->Proc = Proc;
    return o;
}

KREL_API void krelDeleteEasySprite(PEasySprite Sprite) {
    g_easy.Delete(Sprite, FreeBlock);
}

KREL_API void krelDeleteSpriteEx(PSpriteEx Sprite) {
    g_ex.Delete(Sprite, FreeBlock);
}

KREL_API void krelDeleteAnimSprite(PAnimSprite Sprite) {
    g_anim.Delete(Sprite, FreeBlock);
}

KREL_API void krelDeleteUserObject(PUserObject Sprite) {
    g_user.Delete(Sprite, FreeBlock);
}

KREL_API void krelClearEasySprites(void) {
    g_easy.Clear(FreeBlock);
}

KREL_API void krelClearExSprites(void) {
    g_ex.Clear(FreeBlock);
}

KREL_API void krelClearAnimSprites(void) {
    g_anim.Clear(FreeBlock);
}

KREL_API void krelClearUserObjects(void) {
    g_user.Clear(FreeBlock);
}

KREL_API void krelNotifySprite(PSpriteEx Sprite) {
    // Works on the fields up to Transformed, which TAnimSprite shares.
    if (!Sprite) return;
    TSpriteEx& s = *Sprite;
    const float hw = s.Width / 2, hh = s.Height / 2;
    const double a = -double(s.Angle) * std::numbers::pi / 180.0;
    const float sn = float(std::sin(a)), cs = float(std::cos(a));
    const float x[4] = {-hw, -hw, hw, hw};
    const float y[4] = {-hh, hh, hh, -hh};
    float* outX[4] = {&s.X1, &s.X2, &s.X3, &s.X4};
    float* outY[4] = {&s.Y1, &s.Y2, &s.Y3, &s.Y4};
    for (int k = 0; k < 4; ++k) {
        *outX[k] = s.X + (x[k] * cs + y[k] * sn) + hw;
        *outY[k] = s.Y + (-x[k] * sn + y[k] * cs) + hh;
    }
}

KREL_API void krelProportionalImageSprite(void* Sprite, uint8_t ByWidth) {
    // Only sprites of the three textured lists, and sliders, are resized; their sizes and
    // texture sit at the same places.
    if (!IsListedSprite(Sprite) && !widgets::IsListedSlider(Sprite)) return;
    auto* s = static_cast<PEasySprite>(Sprite);
    const PTexture t = s->Texture;
    if (!t || t->Width == 0 || t->Height == 0) return;
    if (ByWidth)
        s->Height = float(double(t->Height) / double(t->Width) * double(s->Width));
    else
        s->Width = float(double(t->Width) / double(t->Height) * double(s->Height));
}

} // extern "C"
