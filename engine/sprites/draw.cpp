// Drawing of the four sprite kinds in immediate mode, one primitive per sprite, under the world
// window of the out port being drawn; frame animation; corner computation and sizing.
#include "engine/sprites/draw.h"

#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/frame/lifetime.h"
#include "engine/resources/textures.h"
#include "engine/sprites/layers.h"
#include "engine/sprites/sprite_math.h"
#include "engine/effects/effect_pass.h"

#include <GL/gl.h>

namespace krel::sprites {
namespace {

static_assert(atLoopForward == kLoopForward && atLoopBack == kLoopBack &&
              atOneForward == kOneForward && atOneBack == kOneBack);

// True when application code that just returned deleted the sprite or tore the engine down:
// the sprite routine stops there.
bool Gone(const void* sprite) {
    return lifetime::Stopped() || lifetime::IsRetired(sprite);
}

// Effects behind (before the image) or in front (after it), when the sprite uses its slots.
// False when the sprite is not to be drawn further (see Gone).
template <typename Sprite>
bool EffectPass(Sprite* sprite, bool behind) {
    // The sprite kinds 0..3 have the values of the parent-sprite kinds.
    if (!sprite->UseEffects) return true;
    gl::Settle(); // the effect kinds set their state directly
    effects::DrawSlots(effects::FieldsOf(sprite), sprite, sprite->SpriteType, behind,
                       lifetime::IsRetired);
    return !Gone(sprite);
}

// What a sprite routine leaves for the next one: blending and texturing off (and with
// `alphaTest` the alpha test too). The calls are deferred, so that a run of sprites drawn with
// the same state does not switch it off and on between them.
void LeaveStateOff(bool alphaTest) {
    if (alphaTest) gl::DisableLater(gl::Cap::AlphaTest);
    gl::DisableLater(gl::Cap::Blend);
    gl::DisableLater(gl::Cap::Texture2D);
}

} // namespace

void DrawLayer(int layer) {
    // Length read once: records added by a callback during this pass wait for the next frame.
    // Elements are read afresh each time, since a callback may grow (move) or clear the array.
    const size_t n = LayerLength(layer);
    if (n == 0) return;
    // Records that callbacks delete meanwhile stay readable until the walk ends.
    lifetime::WalkScope walk;
    for (size_t i = 0; i < n && !lifetime::Stopped(); ++i) {
        void* record = LayerElement(layer, i);
        if (!record) continue;
        const uint8_t kind = static_cast<const RecordHead*>(record)->SpriteType;
        switch (kind) {
        case stEasySprite:
            DrawEasySprite(static_cast<PEasySprite>(record));
            break;
        case stSpriteEx:
            DrawSpriteEx(static_cast<PSpriteEx>(record));
            break;
        case stAnimSprite:
            DrawAnimSprite(static_cast<PAnimSprite>(record));
            break;
        case stUserObject:
            DrawUserObject(static_cast<PUserObject>(record));
            break;
        default:
            if (auto draw = HooksOf(kind).draw) {
                gl::Settle();
                draw(record);
            }
            break;
        }
    }
    // Whatever follows the layer sees the state the sprites left.
    if (!lifetime::Stopped()) gl::Settle();
}

void DrawEasySprite(PEasySprite s) {
    if (!EffectPass(s, true)) return;
    const float hw = s->Width / 2, hh = s->Height / 2;
    const float cx = s->X + hw, cy = s->Y + hh;
    if (s->Texture) textures::Apply(s->Texture);
    gl::Color(1, 1, 1, 1);
    gl::Settle();
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 1);
    glVertex2f(cx - hw, cy - hh);
    glTexCoord2f(0, 0);
    glVertex2f(cx - hw, cy + hh);
    glTexCoord2f(1, 1);
    glVertex2f(cx + hw, cy - hh);
    glTexCoord2f(1, 0);
    glVertex2f(cx + hw, cy + hh);
    glEnd();
    LeaveStateOff(true);
    EffectPass(s, false);
}

void DrawSpriteEx(PSpriteEx s) {
    if (!EffectPass(s, true)) return;
    if (s->Texture) textures::Apply(s->Texture);
    gl::Enable(gl::Cap::Blend); // the colour's alpha applies with or without a texture
    if (s->Gradient) gl::ShadeModel(GL_SMOOTH);
    if (s->Wireframe) gl::LineWidth(s->LineWidth);
    gl::Color(s->Color.r, s->Color.g, s->Color.b, s->Color.a);

    const float s0 = s->TexX, s1 = s->TexX + s->TexWidth;
    const float t0 = s->TexY, t1 = s->TexY + s->TexHeight;
    const Corners c = CornersOf(*s);
    gl::Settle();
    glBegin(s->Wireframe ? GL_LINE_LOOP : GL_QUADS);
    glTexCoord2f(s1, t1);
    glVertex2f(c.x[3], c.y[3]);
    glTexCoord2f(s0, t1);
    glVertex2f(c.x[0], c.y[0]);
    if (s->Gradient) gl::Color(s->Color2.r, s->Color2.g, s->Color2.b, s->Color2.a);
    glTexCoord2f(s0, t0);
    glVertex2f(c.x[1], c.y[1]);
    glTexCoord2f(s1, t0);
    glVertex2f(c.x[2], c.y[2]);
    glEnd();

    if (s->Gradient) gl::ShadeModelLater(GL_FLAT);
    // The alpha test, when the texture switched it on, stays on for what follows.
    LeaveStateOff(false);
    EffectPass(s, false);
}

void DrawAnimSprite(PAnimSprite s) {
    if (!textures::Live(s->Texture)) return; // a deleted texture is none
    if (!EffectPass(s, true)) return;
    StepAnimation(*s, EngineTime(), s->AnimType);

    // A grid without columns or rows has no cell to show (nor a texture that a callback of the
    // pass behind deleted).
    if (s->FramesX != 0 && s->FramesY != 0 && textures::Live(s->Texture)) {
        textures::Apply(s->Texture);
        const float fw = 1.0f / float(s->FramesX), fh = 1.0f / float(s->FramesY);
        const unsigned row = s->Frame / s->FramesX, column = s->Frame % s->FramesX;
        const float s0 = float(column) / float(s->FramesX);
        const float t0 = 1.0f - float(row) * fh;
        gl::Color(s->ColorR, s->ColorG, s->ColorB, s->ColorA);

        const Corners c = CornersOf(*s);
        gl::Settle();
        glBegin(GL_QUADS);
        glTexCoord2f(s0, t0);
        glVertex2f(c.x[0], c.y[0]);
        glTexCoord2f(s0, t0 - fh);
        glVertex2f(c.x[1], c.y[1]);
        glTexCoord2f(s0 + fw, t0 - fh);
        glVertex2f(c.x[2], c.y[2]);
        glTexCoord2f(s0 + fw, t0);
        glVertex2f(c.x[3], c.y[3]);
        glEnd();
        LeaveStateOff(false);
    }
    EffectPass(s, false);
}

void DrawUserObject(PUserObject o) {
    if (!EffectPass(o, true)) return;
    const bool moved = o->X != 0 || o->Y != 0 || o->Angle != 0;
    if (moved) {
        glPushMatrix();
        glTranslatef(o->X, o->Y, 0);
        glRotatef(o->Angle, 0, 0, 1);
    }
    if (o->Proc) {
        gl::Settle();
        o->Proc(o->UserData, o);
        gl::Forget(); // the procedure draws with GL state of its own
        // A teardown took the rendering context: nothing more is drawn.
        if (lifetime::Stopped()) return;
    }
    if (moved) glPopMatrix();
    if (!lifetime::IsRetired(o)) EffectPass(o, false);
}

} // namespace krel::sprites

using namespace krel::sprites;

extern "C" {

KREL_API void krelNotifySprite(PSpriteEx Sprite) {
    // Works on the fields up to Transformed, which TAnimSprite shares; other records have no
    // corner fields to write.
    if (!Sprite) return;
    const uint8_t kind = Sprite->SpriteType;
    if (kind != stSpriteEx && kind != stAnimSprite) return;
    NotifyCorners(*Sprite);
}

KREL_API void krelProportionalImageSprite(void* Sprite, uint8_t ByWidth) {
    if (!Sprite) return;
    // Only these kinds carry a texture as their eighth field.
    const uint8_t kind = static_cast<const RecordHead*>(Sprite)->SpriteType;
    if (kind != stEasySprite && kind != stSpriteEx && kind != stAnimSprite && kind != kSliderSprite)
        return;
    auto& sprite = *static_cast<PEasySprite>(Sprite);
    if (krel::textures::Live(sprite.Texture)) ProportionalSize(sprite, ByWidth != 0);
}

} // extern "C"
