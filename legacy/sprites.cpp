// The legacy sprite lists: easy, extended and animated sprites and user objects, each kind in a
// list of its own, drawn by z level; frame animation with the one-shot mode that deletes its
// sprite; corner computation and sizing.
#include "legacy/sprites.h"

#include "engine/frame/glstate.h"
#include "engine/frame/lifetime.h"
#include "engine/sprites/sprite_math.h"
#include "legacy/effects.h"
#include "legacy/lists.h"
#include "legacy/outports.h"
#include "legacy/textures.h"
#include "legacy/widgets.h"

#include <GL/gl.h>

#include <algorithm>

namespace krel::legacy::sprites {
namespace {

using krel::sprites::Corners;
using krel::sprites::CornersOf;
using krel::sprites::StepAnimation;
static_assert(atLoopForward == krel::sprites::kLoopForward && atOneBack == krel::sprites::kOneBack);

uint8_t g_zLevels = 3;
RecordList<TEasySprite> g_easy;
RecordList<TSpriteEx> g_ex;
RecordList<TAnimSprite> g_anim;
RecordList<TUserObject> g_user;

using effects::DrawEffects;
using effects::OwnerOf;

// One quad through the four corners of an extended or animated sprite with the texture
// coordinates (s, t) of each corner.
template <class Sprite>
void DrawQuad(const Sprite& sp, const float (&s)[4], const float (&t)[4]) {
    const Corners c = CornersOf(sp);
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        glTexCoord2f(s[k], t[k]);
        glVertex2f(c.x[k], c.y[k]);
    }
    glEnd();
}

// One frame step by the play mode, at most one per draw; the one-shot mode counts up as
// atOneForward does. False when a one-shot sprite stands on its last frame (it is deleted then).
bool Step(TAnimSprite& s, uint32_t now) {
    if (s.AnimType != atOneShotForward) {
        StepAnimation(s, now, s.AnimType);
        return true;
    }
    if (s.Frame == s.LastFrame) return false;
    StepAnimation(s, now, atOneForward);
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
// delete records meanwhile (records taken off stay alive until the frame's walk ends).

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
        if (!Step(s, now)) {
            krelDeleteAnimSprite(&s);
            continue;
        }
        float sc[4] = {0, 0, 0, 0}, tc[4] = {0, 0, 0, 0};
        // A textured sprite without frame columns or rows has no cell to show; a deleted
        // texture is none.
        const bool textured = textures::Live(s.Texture);
        const bool image = textured && s.FramesX != 0 && s.FramesY != 0;
        if (image) {
            textures::Apply(s.Texture);
            const float fw = 1.0f / float(s.FramesX), fh = 1.0f / float(s.FramesY);
            const unsigned row = s.Frame / s.FramesX, column = s.Frame - row * s.FramesX;
            const float s0 = float(column) * fw, t0 = float(row) * fh;
            const float s4[4] = {s0, s0, s0 + fw, s0 + fw}, t4[4] = {t0 + fh, t0, t0, t0 + fh};
            std::copy(s4, s4 + 4, sc);
            std::copy(t4, t4 + 4, tc);
        }
        if (image || !textured) {
            gl::Color(s.ColorR, s.ColorG, s.ColorB, s.ColorA);
            DrawQuad(s, sc, tc);
        }
        textures::UnApply();
        DrawEffects(OwnerOf(s), effects::pstSpriteEx, false);
        ++i;
    }
}

void DrawUserObjects(uint8_t z) {
    // An object whose procedure deletes it leaves its index to the list's last object, which is
    // examined next.
    for (size_t i = 0; i < g_user.Size();) {
        TUserObject* o = g_user[i];
        if (o->ZLevel == z) {
            DrawEffects(OwnerOfUserObject(*o), effects::pstSpriteEx, true);
            if (o->Proc) {
                o->Proc();
                gl::Forget(); // the procedure may have changed GL state
                // A teardown ends the walk.
                if (lifetime::Stopped()) return;
            }
            // A deleted object has no front effects.
            if (!lifetime::IsRetired(o))
                DrawEffects(OwnerOfUserObject(*o), effects::pstSpriteEx, false);
        }
        if (i < g_user.Size() && g_user[i] == o) ++i;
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
    g_easy.Delete(Sprite, nullptr);
}

KREL_API void krelDeleteSpriteEx(PSpriteEx Sprite) {
    g_ex.Delete(Sprite, nullptr);
}

KREL_API void krelDeleteAnimSprite(PAnimSprite Sprite) {
    g_anim.Delete(Sprite, nullptr);
}

KREL_API void krelDeleteUserObject(PUserObject Sprite) {
    g_user.Delete(Sprite, nullptr);
}

KREL_API void krelClearEasySprites(void) {
    g_easy.Clear(nullptr);
}

KREL_API void krelClearExSprites(void) {
    g_ex.Clear(nullptr);
}

KREL_API void krelClearAnimSprites(void) {
    g_anim.Clear(nullptr);
}

KREL_API void krelClearUserObjects(void) {
    g_user.Clear(nullptr);
}

KREL_API void krelNotifySprite(PSpriteEx Sprite) {
    // Works on the fields up to Transformed, which TAnimSprite shares.
    if (Sprite) krel::sprites::NotifyCorners(*Sprite);
}

KREL_API void krelProportionalImageSprite(void* Sprite, uint8_t ByWidth) {
    // Only sprites of the three textured lists, and sliders, are resized; their sizes and
    // texture sit at the same places.
    if (!IsListedSprite(Sprite) && !widgets::IsListedSlider(Sprite)) return;
    auto& sprite = *static_cast<PEasySprite>(Sprite);
    if (textures::Live(sprite.Texture)) krel::sprites::ProportionalSize(sprite, ByWidth != 0);
}

} // extern "C"
