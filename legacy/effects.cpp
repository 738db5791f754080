// The luminescence effect: a soft two-colour disc around the centre of the sprite that holds it,
// evaluated afresh at every draw. Effects live in one list in creation order.
#include "legacy/effects.h"

#include "engine/frame/glstate.h"
#include "legacy/lists.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace krel::legacy::effects {
namespace {

static_assert(offsetof(Owner, Effects) == offsetof(TEasySprite, Effects));
static_assert(offsetof(Owner, Effects) == offsetof(TSpriteEx, Effects));
static_assert(offsetof(Owner, Effects) == offsetof(TAnimSprite, Effects));
static_assert(sizeof(Owner) == sizeof(TEasySprite));

RecordList<TEffect> g_effects;

// The most segments a rim is drawn with: a rim of more is the same circle to the pixel at any
// radius a screen can show (it departs from the true circle by less than a billionth of its
// radius), and drawing billions of them would never end.
constexpr uint32_t kMaxRimSegments = 65536;

void DrawDisc(const Owner& owner, const TEffect* e) {
    // A disc needs a rim of at least one segment.
    if (e->EffectType != etLuminescence || e->Count == 0) return;
    const uint32_t segments = std::min(e->Count, kMaxRimSegments);
    const float cx = owner.X + owner.Width / 2, cy = owner.Y + owner.Height / 2;
    gl::ShadeModel(GL_SMOOTH);
    gl::Enable(gl::Cap::Blend);
    glBegin(GL_TRIANGLE_FAN);
    const TKRELColor& c = e->CenterColor;
    const TKRELColor& r = e->EdgeColor;
    gl::Color(c.r, c.g, c.b, c.a);
    glVertex2f(cx, cy);
    gl::Color(r.r, r.g, r.b, r.a);
    for (uint32_t i = 0; i <= segments; ++i) {
        const double a = 2 * std::numbers::pi * double(i) / double(segments);
        glVertex2f(cx + e->Radius * float(std::cos(a)), cy + e->Radius * float(std::sin(a)));
    }
    glEnd();
    gl::Disable(gl::Cap::Blend);
    gl::ShadeModel(GL_FLAT);
}

} // namespace

// A slot may hold an effect that is no longer on the list (deleted or cleared): it is not read.
void DrawEffect(const Owner& owner, ParentKind /*kind*/, int slot) {
    const TEffect* e = owner.Effects[slot];
    if (IsListedEffect(e)) DrawDisc(owner, e);
}

void DrawEffects(const Owner& owner, ParentKind /*kind*/, bool behind) {
    if (!owner.UseEffects) return;
    for (int slot = 0; slot < 3; ++slot) {
        const TEffect* e = owner.Effects[slot];
        if (IsListedEffect(e) && (e->Behind != 0) == behind) DrawDisc(owner, e);
    }
}

bool IsListedEffect(const TEffect* effect) {
    return effect && g_effects.Contains(effect);
}

} // namespace krel::legacy::effects

using namespace krel::legacy;

extern "C" {

KREL_API PEffect krelAddLuminescenceEffect(uint32_t Count, float Radius, TKRELColor CenterColor,
                                           TKRELColor EdgeColor) {
    PEffect e = effects::g_effects.Add();
    if (!e) return nullptr;
    e->Count = Count;
    e->Radius = Radius;
    e->CenterColor = CenterColor;
    e->EdgeColor = EdgeColor;
    return e;
}

KREL_API void krelDeleteEffect(PEffect Effect) {
    // Sprites that still hold the pointer are not touched: their slot draws nothing from then
    // on.
    effects::g_effects.Delete(Effect, nullptr);
}

KREL_API void krelClearEffects(void) {
    effects::g_effects.Clear(nullptr);
}

} // extern "C"
