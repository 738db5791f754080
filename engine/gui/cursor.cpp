// The engine cursor (one record, armed by krelEnableCursor) and the GUI's mouse handling: the
// cursor follows the pointer and reports every mouse event; buttons and sliders under the
// pointer change state and call their callbacks.
#include "engine/gui/cursor.h"

#include "engine/effects/effect_pass.h"
#include "engine/frame/glstate.h"
#include "engine/frame/current_outports.h"
#include "engine/frame/lifetime.h"
#include "engine/gui/widget_rules.h"
#include "engine/gui/widgets.h"
#include "engine/input/record.h"
#include "engine/platform/platform.h"
#include "engine/platform/pointer.h"
#include "engine/resources/textures.h"

#include <GL/gl.h>

#include <cstddef>

namespace krel::gui {
namespace {

TCursorSprite g_cursor{};

// The effect pass reads the cursor's first eight fields as an owner's.
static_assert(offsetof(TCursorSprite, X) == offsetof(effects::OwnerFields, X));
static_assert(offsetof(TCursorSprite, Texture) == offsetof(effects::OwnerFields, Texture));
static_assert(offsetof(TCursorSprite, UseEffects) == offsetof(effects::OwnerFields, UseEffects));
static_assert(offsetof(TCursorSprite, Effects) == offsetof(effects::OwnerFields, Effects));

void CursorEffects(bool behind) {
    if (g_cursor.UseEffects)
        effects::DrawSlots(reinterpret_cast<effects::OwnerFields*>(&g_cursor), &g_cursor,
                           pstEasySprite, behind);
}

struct WorldPoint {
    float x = 0;
    float y = 0;
};

// The last mouse message's position in world units of the current out port.
WorldPoint PointerInWorld() {
    const TInputs& in = input::Record();
    WorldPoint p;
    // The message's coordinates are signed 16-bit (left of or above the window: negative).
    krelGetWorldCoord(int16_t(in.MouseX), int16_t(in.MouseY), &p.x, &p.y);
    return p;
}

// Moves the cursor and reports the event. False when the callback tore the engine down: the
// handler ends there.
bool CursorStep(TCursorChanges change, WorldPoint p) {
    if (!g_cursor.Enabled) return true;
    g_cursor.X = p.x;
    g_cursor.Y = p.y;
    g_cursor.LastChange = change;
    if (g_cursor.OnChange) g_cursor.OnChange(&g_cursor);
    return !lifetime::Stopped();
}

// A widget reacts when enabled and on a layer of the current out port's range.
bool Reacts(uint8_t enabled, uint8_t layer) {
    const TOutPort& port = outports::Current();
    return enabled && layer >= port.FirstLayer && layer <= port.LastLayer;
}

bool InsidePlain(const TButtonSprite& b, WorldPoint p) {
    return b.X < p.x && p.x < b.X + b.ButtonWidth && b.Y < p.y && p.y < b.Y + b.ButtonHeight;
}

// A check box's area for hover and press takes in its caption.
bool InsideWide(const TButtonSprite& b, WorldPoint p) {
    return b.X < p.x && p.x < b.X + b.ButtonWidth + b.TextWidth && b.Y < p.y &&
           p.y < b.Y + b.ButtonHeight;
}

bool InsideSlider(const TSliderSprite& s, WorldPoint p) {
    return s.X < p.x && p.x < s.X + s.Width && s.Y < p.y && p.y < s.Y + s.Height;
}

void Change(TButtonSprite& b, TButtonState state, TButtonChanges change) {
    b.State = state;
    if (b.OnChange) b.OnChange(change);
}

template <typename Handle>
void EachButton(Handle handle) {
    WalkWidgets<TButtonSprite>(ButtonList(), [&](TButtonSprite& b) {
        if (Reacts(b.Enabled, b.Layer) && b.State != bsDisabled) handle(b);
    });
}

// Sliders the mouse moves (not the plain progress bars) set their value from the point.
void DragSliders(WorldPoint p) {
    WalkWidgets<TSliderSprite>(SliderList(), [&](TSliderSprite& s) {
        if (!Reacts(s.Enabled, s.Layer)) return;
        if (s.SliderType != stSlider && s.SliderType != stSliderProgress) return;
        if (!InsideSlider(s, p)) return;
        s.Value = SliderValueAt(s, p.x);
        if (s.OnChange) s.OnChange(s.Value);
    });
}

} // namespace

void DrawCursor() {
    TCursorSprite& c = g_cursor;
    if (!c.Enabled || !c.Visible) return;
    CursorEffects(true);
    if (lifetime::Stopped()) return;
    // Real time: the cursor animates while the engine is paused.
    if (c.FrameDelay != 0) {
        const uint32_t tick = outports::Current().FrameTime;
        if (c.FrameDelay < 0 || int64_t(uint32_t(tick - c.LastFrameTime)) >= c.FrameDelay) {
            c.LastFrameTime = tick;
            c.Frame = c.Frame < c.LastFrame ? uint16_t(c.Frame + 1) : c.FirstFrame;
        }
    }
    // A texture's frame window; a grid without columns or rows has no cell to show. A deleted
    // texture is none.
    float s0 = 0, t0 = 1, fw = 1, fh = 1;
    bool draw = true;
    if (textures::Live(c.Texture)) {
        draw = c.FramesX != 0 && c.FramesY != 0;
        if (draw) {
            textures::Apply(c.Texture);
            fw = 1.0f / float(c.FramesX);
            fh = 1.0f / float(c.FramesY);
            s0 = float(c.Frame % c.FramesX) / float(c.FramesX);
            t0 = 1.0f - float(c.Frame / c.FramesX) * fh;
        }
    }
    if (draw) {
        const float hw = c.Width / 2, hh = c.Height / 2;
        gl::Color(1, 1, 1, 1);
        glPushMatrix();
        glTranslatef(c.X + hw, c.Y + hh, 0);
        glRotatef(c.Angle, 0, 0, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(s0, t0);
        glVertex2f(-hw, -hh);
        glTexCoord2f(s0, t0 - fh);
        glVertex2f(-hw, hh);
        glTexCoord2f(s0 + fw, t0 - fh);
        glVertex2f(hw, hh);
        glTexCoord2f(s0 + fw, t0);
        glVertex2f(hw, -hh);
        glEnd();
        glPopMatrix();
    }
    gl::Disable(gl::Cap::Blend);
    gl::Disable(gl::Cap::Texture2D);
    CursorEffects(false);
}

void GuiMouseMove() {
    // Widgets that callbacks delete stay readable until the handler ends.
    lifetime::WalkScope walk;
    const WorldPoint p = PointerInWorld();
    if (!CursorStep(cchMove, p)) return;
    EachButton([&](TButtonSprite& b) {
        if (b.ButtonType == btCheckBox) {
            // A checked box stays checked.
            const bool inside = InsideWide(b, p);
            if (inside && b.State == bsNormal)
                Change(b, bsEnabled, bchEnable);
            else if (!inside && b.State == bsEnabled)
                Change(b, bsNormal, bchDisable);
        } else {
            const bool inside = InsidePlain(b, p);
            if (inside && b.State == bsNormal)
                Change(b, bsEnabled, bchEnable);
            else if (!inside && (b.State == bsEnabled || b.State == bsDown))
                Change(b, bsNormal, bchDisable);
        }
    });
    if (input::Record().MouseLeft && !lifetime::Stopped()) DragSliders(p);
}

void GuiMouseDown() {
    lifetime::WalkScope walk;
    const WorldPoint p = PointerInWorld();
    if (!CursorStep(cchDown, p)) return;
    EachButton([&](TButtonSprite& b) {
        const bool idle = b.State == bsNormal || b.State == bsEnabled;
        if (b.ButtonType == btCheckBox) {
            // Toggles: checked becomes unchecked (and hot), anything else checked.
            if (!InsideWide(b, p)) return;
            if (b.State == bsDown)
                Change(b, bsEnabled, bchMouseDown);
            else if (idle)
                Change(b, bsDown, bchMouseDown);
        } else if (idle && InsidePlain(b, p)) {
            Change(b, bsDown, bchMouseDown);
        }
    });
    if (!lifetime::Stopped()) DragSliders(p);
}

void GuiMouseUp() {
    lifetime::WalkScope walk;
    const WorldPoint p = PointerInWorld();
    if (!CursorStep(cchUp, p)) return;
    EachButton([&](TButtonSprite& b) {
        if (b.ButtonType != btCheckBox && b.State == bsDown && InsidePlain(b, p))
            Change(b, bsEnabled, bchMouseUp);
    });
}

void GuiDoubleClick() {
    lifetime::WalkScope walk;
    CursorStep(cchDClick, PointerInWorld());
}

} // namespace krel::gui

using namespace krel;
using namespace krel::gui;

extern "C" {

KREL_API PCursorSprite krelEnableCursor(PTexture Texture, float Width, float Height) {
    // Where the pointer is now; the last mouse message's position when the window system
    // cannot tell.
    const TInputs& in = input::Record();
    int x = int16_t(in.MouseX), y = int16_t(in.MouseY);
    plat::PointerPosition(x, y);
    krelGetWorldCoord(int16_t(x), int16_t(y), &g_cursor.X, &g_cursor.Y);
    g_cursor.Width = Width;
    g_cursor.Height = Height;
    g_cursor.Texture = Texture;
    g_cursor.FramesX = 1;
    g_cursor.FramesY = 1;
    g_cursor.Reserved = 1;
    g_cursor.FrameDelay = 0;
    g_cursor.LastFrameTime = plat::TickCount();
    g_cursor.Visible = 1;
    g_cursor.Enabled = 1;
    return &g_cursor;
}

} // extern "C"
