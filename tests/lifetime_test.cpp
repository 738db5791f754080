// Records deleted while the engine uses them: every kind of application code the engine calls
// makes every destructive call (the table of lifetime_table.h) on a scene of textured sprites
// with particle effects in their slots, a text sprite, a button, sliders, the cursor, short
// effects and timers. Nothing freed may be read (the sanitizer build checks every read; freed
// memory is filled with a pattern in the others), a teardown ends the frame at once, and what
// the act deleted is gone while the rest draws on.
#include "gui_scene.h"
#include "lifetime_table.h"

#include "engine/effects/effects.h"
#include "engine/effects/short_effects.h"
#include "engine/gui/fonts.h"
#include "engine/gui/widgets.h"
#include "engine/resources/textures.h"
#include "engine/sprites/layers.h"

using namespace krel;
using namespace krel::testing;
using namespace lifetime_table;
using gui_scene::kBlack;
using gui_scene::kGreen;
using gui_scene::kRed;
using gui_scene::kWhite;

namespace {

// The scene: on layer 0 a user object, a textured easy sprite and a textured animated sprite
// (each with particles behind, particles in front and a second effect in front), a text sprite
// in a font, a textured button with a caption and two sliders; the cursor with particles behind
// it; two short effects; 40 pixels per world unit.
struct Records {
    PTexture texture = nullptr;
    PFont font = nullptr;
    PUserObject user = nullptr;
    PEasySprite easy = nullptr;
    PAnimSprite anim = nullptr;
    PTextSprite text = nullptr;
    PButtonSprite button = nullptr;
    PSliderSprite slider = nullptr, slider2 = nullptr;
    PEffect easyBehind = nullptr, easyFront = nullptr, easyOther = nullptr;
    PEffect animBehind = nullptr, animFront = nullptr, animOther = nullptr;
    PEffect cursorBehind = nullptr, cursorOther = nullptr;
    // Pools of the effects whose callbacks the cells arm, kept apart: a callback tells its
    // effect by its pool without reading an effect that may be gone.
    const TParticle *easyBehindPool = nullptr, *easyFrontPool = nullptr;
    const TParticle *animBehindPool = nullptr, *animFrontPool = nullptr;
    const TParticle* cursorBehindPool = nullptr;
};
Records g;

// Pixels of the probes: the easy sprite, the animated sprite, the text.
constexpr float kEasyX = 0.5f, kEasyY = 0.5f, kAnimX = 1.5f, kAnimY = 0.5f;
constexpr float kTextX = 0.25f, kTextY = 1.75f;

bool Listed(const void* record) {
    for (int layer = 0; layer < sprites::kLayerCount; ++layer)
        for (size_t i = 0; i < sprites::LayerLength(layer); ++i)
            if (sprites::LayerElement(layer, i) == record) return true;
    for (PEffect e : effects::List())
        if (e == record) return true;
    for (PButtonSprite b : gui::ButtonList())
        if (b == record) return true;
    for (PSliderSprite s : gui::SliderList())
        if (s == record) return true;
    return false;
}

bool IsParticles(Code c) {
    return c == Code::EmitBehind || c == Code::UpdateBehind || c == Code::EmitFront ||
           c == Code::UpdateFront || c == Code::CursorEffect;
}

// The records an act names for a kind of code; nil where it has none.
struct Named {
    const void* self = nullptr;
    const void* owner = nullptr;
    const void* sibling = nullptr;
};
Named NamedFor(Code c) {
    switch (c) {
    case Code::UserObject:
        return {g.user, nullptr, g.easy};
    case Code::EmitBehind:
        return {g.easyBehind, g.easy, g.easyOther};
    case Code::UpdateFront:
        return {g.easyFront, g.easy, g.easyOther};
    case Code::UpdateBehind:
        return {g.animBehind, g.anim, g.animOther};
    case Code::EmitFront:
        return {g.animFront, g.anim, g.animOther};
    case Code::CursorEffect:
        return {g.cursorBehind, nullptr, g.cursorOther};
    case Code::Button:
        return {g.button, nullptr, g.slider};
    case Code::Slider:
        return {g.slider, nullptr, g.slider2};
    default:
        return {};
    }
}

// Deletes one record of the scene with the delete of its kind.
void Delete(const void* record) {
    void* r = const_cast<void*>(record);
    if (r == g.user) krelDeleteUserObject(g.user);
    if (r == g.easy) krelDeleteEasySprite(g.easy);
    if (r == g.anim) krelDeleteAnimSprite(g.anim);
    if (r == g.button) krelDeleteButtonSprite(g.button);
    if (r == g.slider || r == g.slider2) krelDeleteSliderSprite(static_cast<PSliderSprite>(r));
    for (PEffect e : {g.easyBehind, g.easyFront, g.easyOther, g.animBehind, g.animFront,
                      g.animOther, g.cursorBehind, g.cursorOther})
        if (r == e) krelDeleteEffect(e);
}

void Perform(Act act, Code code) {
    const Named named = NamedFor(code);
    switch (act) {
    case Act::DeleteSelf:
    case Act::DeleteOwner:
    case Act::DeleteSibling:
        g_cell.target = act == Act::DeleteSelf    ? named.self
                        : act == Act::DeleteOwner ? named.owner
                                                  : named.sibling;
        Delete(g_cell.target);
        break;
    case Act::ClearList:
        if (IsParticles(code))
            krelClearEffects();
        else if (code == Code::ShortEffect)
            krelClearShortEffects();
        else
            krelClearLayer(0);
        break;
    case Act::ClearAll:
        krelClearAllLayers();
        krelClearEffects();
        krelClearShortEffects();
        break;
    case Act::DeleteTexture:
        krelDeleteTexture(g.texture);
        break;
    case Act::ClearTextures:
        krelClearTextures();
        break;
    case Act::FreeFont:
        krelFreeFont(g.font);
        break;
    case Act::Destroy:
        krelDestroy();
        break;
    case Act::DestroyAndInit:
        krelDestroy();
        g_cell.initResult = krelInit(optNoLog, nullptr, 0, 0, 160, 120, "again", 0);
        break;
    case Act::Count:
        break;
    }
}

void Hook(Code code) {
    Fire(code, Perform);
}

// The callbacks.
void OnRender(uint8_t) {
    Hook(Code::Render);
}
void OnInputs(uint32_t) {
    Hook(Code::Inputs);
}
void OnClose() {
    Hook(Code::Close);
}
int32_t OnMessage(uint32_t msg, int32_t, int32_t) {
    Hook(msg == WM_MOUSEMOVE ? Code::Window : Code::Count);
    return 0;
}
void OnUserObject(uint32_t, PUserObject) {
    Hook(Code::UserObject);
}
void OnEmit(TParticle* pool, uint32_t, uint32_t, uint32_t*) {
    Hook(pool == g.easyBehindPool     ? Code::EmitBehind
         : pool == g.animFrontPool    ? Code::EmitFront
         : pool == g.cursorBehindPool ? Code::CursorEffect
                                      : Code::Count);
}
void OnUpdate(TParticle* pool, uint32_t, uint32_t, uint32_t*) {
    Hook(pool == g.animBehindPool  ? Code::UpdateBehind
         : pool == g.easyFrontPool ? Code::UpdateFront
                                   : Code::Count);
}
void OnShortTick(uint32_t, PShortEffect) {
    Hook(Code::ShortEffect);
}
void OnSyncTimer(uint32_t) {
    Hook(Code::SyncTimer);
}
void OnThreadedTimer(uint32_t) {
    Hook(Code::ThreadedTimer);
}
void OnButton(TButtonChanges) {
    Hook(Code::Button);
}
void OnSlider(uint8_t) {
    Hook(Code::Slider);
}

// Particles with both callbacks, textured, emitting at every frame.
PEffect Particles(bool behind, bool withCallbacks, const TParticle** pool) {
    PEffect e = krelAddParticles(withCallbacks ? OnEmit : nullptr,
                                 withCallbacks ? OnUpdate : nullptr, 0.1f, 1, 4, 0, g.texture);
    e->Behind = behind ? 1 : 0;
    e->Emitting = 1;
    if (pool) *pool = e->Particles;
    return e;
}

template <typename Sprite>
void Slots(Sprite* s, PEffect& behind, PEffect& front, PEffect& other, const TParticle** behindPool,
           const TParticle** frontPool) {
    behind = Particles(true, true, behindPool);
    front = Particles(false, true, frontPool);
    other = Particles(false, false, nullptr);
    s->UseEffects = 1;
    s->Effects[0] = behind;
    s->Effects[1] = front;
    s->Effects[2] = other;
}

struct Scene {
    static bool Has(Code code, Act act) {
        const bool record = code == Code::UserObject || IsParticles(code) || code == Code::Button ||
                            code == Code::Slider;
        switch (act) {
        case Act::DeleteSelf:
        case Act::DeleteSibling:
            return record;
        case Act::DeleteOwner:
            return IsParticles(code) && code != Code::CursorEffect;
        default:
            return true;
        }
    }

    static void Start(Code code) {
        g = Records{};
        TCallProcs procs = {reinterpret_cast<void*>(OnMessage), reinterpret_cast<void*>(OnRender),
                            reinterpret_cast<void*>(OnInputs), reinterpret_cast<void*>(OnClose)};
        const uint16_t options = code == Code::Inputs ? optNoLog | optInputsTimer : optNoLog;
        StartEngine(options, &procs, 160, 120);
        krelSetClearColor(0, 0, 0);
        krelRender(); // the first frame's clock step

        g.texture = gui_scene::CellTexture(1, 1, {kRed});
        g.font = gui_scene::ColourFont('A', 2, 1, {kGreen, kGreen}, {});
        g.user = krelAddUserObject(0, OnUserObject);
        g.easy = krelAddEasySprite(0, 0, 0);
        g.easy->Width = g.easy->Height = 1;
        g.easy->Texture = g.texture;
        Slots(g.easy, g.easyBehind, g.easyFront, g.easyOther, &g.easyBehindPool, &g.easyFrontPool);
        g.anim = krelAddAnimSprite(1, 0, 0);
        g.anim->Width = g.anim->Height = 1;
        g.anim->Texture = g.texture;
        Slots(g.anim, g.animBehind, g.animFront, g.animOther, &g.animBehindPool, &g.animFrontPool);
        g.text = krelAddTextSprite("AB", 0);
        g.text->X = 0;
        g.text->Y = 1.5f;
        g.text->CharWidth = g.text->CharHeight = 0.5f;
        g.text->Font = g.font;
        g.button = krelAddButtonSprite(2, 0, "AB", g.font, 0.1f, 0.1f, 0);
        g.button->Texture = g.texture;
        g.button->OnChange = OnButton;
        g.slider = krelAddSliderSprite(2, 1, 0);
        g.slider->Texture = g.texture;
        g.slider->OnChange = OnSlider;
        g.slider2 = krelAddSliderSprite(2, 1, 0);
        g.slider2->Texture = g.texture;

        PCursorSprite cursor = krelEnableCursor(g.texture, 0.25f, 0.25f);
        g.cursorBehind = Particles(true, true, &g.cursorBehindPool);
        g.cursorOther = Particles(false, false, nullptr);
        cursor->UseEffects = 1;
        cursor->Effects[0] = g.cursorBehind;
        cursor->Effects[2] = g.cursorOther;

        krelMakeUserEvents(1000000, 0, 0, OnShortTick, nullptr);
        krelMakeUserEvents(1000000, 0, 0, OnShortTick, nullptr);
        if (code == Code::SyncTimer) krelAddTimer(1, OnSyncTimer, 1);
    }

    static void Drive(Code code) {
        if (code == Code::Close) {
            krelExit();
            PumpMessages();
        } else {
            DriveUntilFired(code, OnThreadedTimer);
        }
    }

    static void Check(Act act, const Image& after) {
        const bool up = HasRenderingContext();
        auto colour = [&](float x, float y) { return sprites_scene::ColourAt(after, x, y); };
        switch (act) {
        case Act::DeleteSelf:
        case Act::DeleteOwner:
        case Act::DeleteSibling:
            EXPECT_FALSE(Listed(g_cell.target));
            break;
        case Act::ClearList:
            if (IsParticles(g_cell.code)) {
                EXPECT_TRUE(effects::List().empty());
            } else if (g_cell.code == Code::ShortEffect) {
                EXPECT_EQ(effects::ShortEffectCount(), 0u);
            } else {
                EXPECT_EQ(sprites::LayerLength(0), 0u);
                EXPECT_TRUE(gui::ButtonList().empty() && gui::SliderList().empty());
            }
            break;
        case Act::ClearAll:
            EXPECT_EQ(sprites::LayerLength(0), 0u);
            EXPECT_TRUE(gui::ButtonList().empty() && gui::SliderList().empty());
            EXPECT_TRUE(effects::List().empty());
            EXPECT_EQ(effects::ShortEffectCount(), 0u);
            break;
        case Act::DeleteTexture:
        case Act::ClearTextures:
            EXPECT_FALSE(textures::Live(g.texture));
            if (!up) break;
            // Untextured: the easy sprite white, the animated sprite not at all.
            EXPECT_EQ(colour(kEasyX, kEasyY), kWhite);
            EXPECT_EQ(colour(kAnimX, kAnimY), kBlack);
            // The font's atlas went with every texture.
            EXPECT_EQ(colour(kTextX, kTextY), act == Act::ClearTextures ? kBlack : kGreen);
            break;
        case Act::FreeFont:
            EXPECT_FALSE(gui::LiveFont(g.font));
            if (!up) break;
            EXPECT_EQ(colour(kTextX, kTextY), kBlack);
            EXPECT_EQ(colour(kEasyX, kEasyY), kRed);
            break;
        case Act::Destroy:
        case Act::DestroyAndInit:
            EXPECT_FALSE(up);
            EXPECT_FALSE(Frame().running);
            break;
        case Act::Count:
            break;
        }
    }

    static void Stop() {
        krelDestroy();
        // Fonts outlive the engine.
        if (!(g_cell.fired && g_cell.act == Act::FreeFont)) krelFreeFont(g.font);
        PCursorSprite cursor = krelEnableCursor(nullptr, 0, 0);
        cursor->Enabled = 0;
        cursor->UseEffects = 0;
        UseRealClock();
    }
};

class Lifetime : public ::testing::TestWithParam<Code> {};

TEST_P(Lifetime, EveryDestructiveCallFromThisCode) {
    (void)kPerturbFreed;
    RunCells<Scene>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Code, Lifetime, ::testing::ValuesIn(AllCodes()), CodeName);

} // namespace
