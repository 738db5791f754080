// Records deleted while the legacy engine uses them: the table of lifetime_table.h on a legacy
// scene of textured sprites with luminescences in their slots, user objects, a text sprite in a
// font, a textured button and two sliders. Nothing freed may be read, a teardown ends the frame
// at once, and what the act deleted is gone while the rest draws on.
#include "legacy_harness.h"
#include "lifetime_table.h"

#include "engine/frame/frame.h"
#include "legacy/effects.h"
#include "legacy/sprites.h"
#include "legacy/textures.h"
#include "legacy/widgets.h"

#include <unistd.h>

#include <cstdio>
#include <string>

using namespace krel;
using namespace krel::testing;
using namespace lifetime_table;

namespace {

constexpr uint32_t kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;
// Start opens a 160 x 120 window on a world 4 units wide, so 160 / 4 = 40. Check turns world
// points into pixels with it, so the two sizes have to change together.
constexpr int kPixelsPerUnit = 40;

// Files of this process in the working directory.
std::string FileName(const char* what) {
    // The process id keeps test processes that share a working directory from overwriting or
    // removing each other's files.
    return "legacy_lifetime_" + std::to_string(getpid()) + "_" + what;
}

// After the act some of these pointers are stale. Check may therefore only pass them to the
// engine's list lookups and must not read through them.
struct Records {
    PTexture texture = nullptr;
    PFont font = nullptr;
    PEasySprite easy = nullptr;
    PAnimSprite anim = nullptr;
    PEffect behind = nullptr, front = nullptr;
    PUserObject user = nullptr, user2 = nullptr;
    PTextSprite text = nullptr;
    PButtonSprite button = nullptr;
    PSliderSprite slider = nullptr, slider2 = nullptr;
    // Calls of the deletable callbacks after the act.
    int userCalls = 0, user2Calls = 0, buttonCalls = 0;
};
// Start assigns a fresh Records, so no pointer or call count is carried over from the cell before.
Records g;

// Runs inside the callback that called Hook, while the engine is still in the middle of its own
// work. The code picks the victim for the acts that depend on who is calling.
void Perform(Act act, Code code) {
    switch (act) {
    case Act::DeleteSelf:
        if (code == Code::UserObject) krelDeleteUserObject(g.user);
        if (code == Code::Button) krelDeleteButtonSprite(g.button);
        if (code == Code::Slider) krelDeleteSliderSprite(g.slider);
        break;
    case Act::DeleteSibling:
        if (code == Code::UserObject) krelDeleteUserObject(g.user2);
        // The scene has a single button, so its sibling is a slider, a record of another list.
        // TargetGone has to look for the same victim.
        if (code == Code::Button) krelDeleteSliderSprite(g.slider);
        if (code == Code::Slider) krelDeleteSliderSprite(g.slider2);
        break;
    case Act::ClearList:
        // Callbacks that belong to no record list, such as Render or the timers, fall through to
        // the easy sprites, and Check then looks for g.easy.
        if (code == Code::Button)
            krelClearButtonSprites();
        else if (code == Code::Slider)
            krelClearSliderSprites();
        else if (code == Code::UserObject)
            krelClearUserObjects();
        else
            krelClearEasySprites();
        break;
    case Act::ClearAll:
        krelClearEasySprites();
        krelClearExSprites();
        krelClearAnimSprites();
        krelClearUserObjects();
        krelClearTextSprites();
        krelClearButtonSprites();
        krelClearSliderSprites();
        // Cleared last, when the sprites holding these effects in their slots are already gone.
        krelClearEffects();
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
        // Starts the engine again while the callback of the destroyed one is still on the stack.
        // The result is kept in the cell instead of being asserted here.
        g_cell.initResult = krelInit(0, nullptr, 0, 0, 160, 120, "again", 0);
        break;
    // DeleteOwner ends here without effect; Scene::Has turns it down for every code.
    default:
        break;
    }
}

void Hook(Code code) {
    Fire(code, Perform);
}

void OnRender(uint8_t) {
    Hook(Code::Render);
}
void OnInputs(uint32_t) {
    Hook(Code::Inputs);
}
int32_t OnMessage(uint32_t msg, int32_t, int32_t) {
    // Mouse moves alone count as the Window code. Other messages pass Code::Count, so that they
    // are not taken for it.
    Hook(msg == WM_MOUSEMOVE ? Code::Window : Code::Count);
    return 0;
}
void OnUserObject() {
    // Counted before Hook, so the call that performs the act still finds fired unset and is left
    // out. An object that deletes itself in its first call keeps 0, and any later call raises the
    // count.
    if (g_cell.fired) ++g.userCalls;
    Hook(Code::UserObject);
}
void OnSecondUserObject() {
    if (g_cell.fired) ++g.user2Calls;
    // Passes Code::Count so that the UserObject act comes from the first object and this one can
    // be its sibling.
    Hook(Code::Count);
}
void OnSyncTimer(uint32_t) {
    Hook(Code::SyncTimer);
}
void OnThreadedTimer(uint32_t) {
    Hook(Code::ThreadedTimer);
}
void OnButton(TButtonChanges) {
    if (g_cell.fired) ++g.buttonCalls;
    Hook(Code::Button);
}
void OnSlider(uint8_t) {
    Hook(Code::Slider);
}

uint32_t Red(int, int) {
    return 0xFF0000FF;
}
uint32_t Green(int, int) {
    return 0x00FF00FF;
}

// An invisible luminescence (both colours transparent), behind or in front.
PEffect Glow(bool behind) {
    // With alpha 0 the effects are processed but leave the pixels that Check compares unchanged.
    PEffect e = krelAddLuminescenceEffect(32, 0.5f, krelColor(1, 1, 1, 0), krelColor(1, 1, 1, 0));
    e->Behind = behind ? 1 : 0;
    return e;
}

// True when the record the act deleted takes no part any more: a user object is not drawn, a
// button does not react, a slider is off its list.
bool TargetGone(Act act, Code code) {
    const bool self = act == Act::DeleteSelf;
    switch (code) {
    case Code::UserObject:
        return (self ? g.userCalls : g.user2Calls) == 0;
    case Code::Button:
        // A button that deleted itself is judged by its callback staying silent, while its sibling
        // is the slider and is looked up in the slider list.
        return self ? g.buttonCalls == 0 : !legacy::widgets::IsListedSlider(g.slider);
    case Code::Slider:
        return !legacy::widgets::IsListedSlider(self ? g.slider : g.slider2);
    default:
        return true;
    }
}

// All members are static: what a cell needs to remember lies in g and g_cell, which Start, the
// callbacks, Check and Stop share.
struct Scene {
    static bool Has(Code code, Act act) {
        const bool record =
            code == Code::UserObject || code == Code::Button || code == Code::Slider;
        // Self and sibling need a callback that belongs to a record: Render with DeleteSelf is
        // left out, Render with ClearAll is run.
        switch (act) {
        case Act::DeleteSelf:
        case Act::DeleteSibling:
            return record;
        case Act::DeleteOwner:
            return false; // no callback here belongs to a record in another's slot
        default:
            return true;
        }
    }

    static void Start(Code code) {
        g = Records{};
        // The casts to void* drop the signatures, so the compiler no longer notices when a
        // callback's parameters differ from what the engine passes.
        TCallProcs procs = {reinterpret_cast<void*>(OnMessage), reinterpret_cast<void*>(OnRender),
                            reinterpret_cast<void*>(OnInputs)};
        StartLegacy(code == Code::Inputs ? uint16_t(optInputsTimer) : uint16_t(0), &procs, 160,
                    120);
        WriteFile(FileName("red.tga"), TgaBytes(4, 4, Red));
        WriteFile(FileName("atlas.tga"), TgaBytes(8, 4, Green));
        // Three 16-bit numbers, low byte first: 2 widths, first code 'A', last code 'B'; then one
        // advance of 100 for each. Each letter gets half of the 8-pixel atlas.
        WriteFile(FileName("font.bin"), {2, 0, 'A', 0, 'B', 0, 100, 100});
        g.texture = krelAddTexture(FileName("red.tga").c_str(), 0, 0, tmModulate);
        g.font = krelLoadFont(FileName("font.bin").c_str(), FileName("atlas.tga").c_str());

        g.easy = krelAddEasySprite(0, 0);
        g.easy->Width = g.easy->Height = 1;
        g.easy->Texture = g.texture;
        g.behind = Glow(true);
        g.front = Glow(false);
        g.easy->UseEffects = 1;
        g.easy->Effects[0] = g.behind;
        g.easy->Effects[2] = g.front;
        g.anim = krelAddAnimSprite(1, 0);
        g.anim->Width = g.anim->Height = 1;
        g.anim->Texture = g.texture;
        g.anim->UseEffects = 1;
        // The same effect also sits in the easy sprite's slot 2, so clearing the effects hits a
        // record with two users.
        g.anim->Effects[1] = g.front;
        g.user = krelAddUserObject(0, OnUserObject);
        g.user2 = krelAddUserObject(0, OnSecondUserObject);
        g.text = krelAddTextSprite("AB");
        g.text->Y = 1.5f;
        g.text->CharWidth = g.text->CharHeight = 0.5f;
        g.text->Font = g.font;
        g.button = krelAddButtonSprite(2, 0);
        g.button->Texture = g.texture;
        g.button->OnChange = OnButton;
        g.slider = krelAddSliderSprite(2, 1);
        g.slider->Texture = g.texture;
        g.slider->OnChange = OnSlider;
        // Gets no OnChange, so Code::Slider is reported by g.slider alone and this one is the
        // sibling.
        g.slider2 = krelAddSliderSprite(2, 1);
        g.slider2->Texture = g.texture;
        if (code == Code::SyncTimer) krelAddTimer(1, OnSyncTimer, 1);
    }

    static void Drive(Code code) { DriveUntilFired(code, OnThreadedTimer); }

    static void Check(Act act, const Image& after) {
        const bool up = Frame().running;
        // World point to pixel: (0.25, 1.75) becomes (10, 70), inside the letter A, which covers x
        // 0 to 0.5 and y 1.5 to 2.
        auto colour = [&](float x, float y) {
            return after.At(int(x * kPixelsPerUnit), int(y * kPixelsPerUnit));
        };
        switch (act) {
        case Act::DeleteSelf:
        case Act::DeleteSibling:
            EXPECT_TRUE(TargetGone(act, g_cell.code));
            break;
        case Act::ClearList:
            if (g_cell.code == Code::Slider) {
                EXPECT_FALSE(legacy::widgets::IsListedSlider(g.slider2));
            } else if (g_cell.code == Code::UserObject) {
                EXPECT_EQ(g.userCalls + g.user2Calls, 0);
            } else if (g_cell.code != Code::Button) {
                // Matches the fallback in Perform, which cleared the easy sprites for these codes.
                EXPECT_FALSE(legacy::sprites::IsListedSprite(g.easy));
            }
            break;
        case Act::ClearAll:
            EXPECT_FALSE(legacy::sprites::IsListedSprite(g.easy));
            EXPECT_FALSE(legacy::sprites::IsListedSprite(g.anim));
            EXPECT_FALSE(legacy::widgets::IsListedSlider(g.slider));
            EXPECT_FALSE(legacy::effects::IsListedEffect(g.front));
            break;
        case Act::DeleteTexture:
        case Act::ClearTextures:
            EXPECT_FALSE(legacy::textures::Live(g.texture));
            if (!up) break;
            // Untextured: both sprites white; the font's atlas went with every texture.
            EXPECT_EQ(colour(0.5f, 0.5f), kWhite);
            EXPECT_EQ(colour(1.5f, 0.5f), kWhite);
            // Deleting the red texture leaves the atlas alone, so the letter stays green; without
            // the atlas the background shows.
            EXPECT_EQ(colour(0.25f, 1.75f), act == Act::ClearTextures ? kBlack : kGreen);
            break;
        case Act::FreeFont:
            if (!up) break;
            EXPECT_EQ(colour(0.25f, 1.75f), kBlack);
            EXPECT_EQ(colour(0.5f, 0.5f), kRed);
            break;
        case Act::Destroy:
        case Act::DestroyAndInit:
            // Holds after the second krelInit too, since it is krelStart that marks the engine
            // running.
            EXPECT_FALSE(up);
            break;
        default:
            break;
        }
    }

    static void Stop() {
        // Called whatever the act was; after DestroyAndInit it ends the second start.
        krelDestroy();
        krelClearEffects(); // the legacy teardown leaves them
        // The teardown does not free fonts. Where the act has already freed this one, a second
        // call would free it twice; an act that did not fire leaves it to be freed here.
        if (!(g_cell.fired && g_cell.act == Act::FreeFont)) krelFreeFont(g.font);
        UseRealClock();
        for (const char* f : {"red.tga", "atlas.tga", "font.bin"})
            std::remove(FileName(f).c_str());
    }
};

class LegacyLifetime : public ::testing::TestWithParam<Code> {};

// Each test instance stands for one callback and runs the acts that Scene::Has admits for it.
TEST_P(LegacyLifetime, EveryDestructiveCallFromThisCode) {
    (void)kPerturbFreed;
    RunCells<Scene>(GetParam());
}

// The legacy build has no close callback, no particles or cursor and no short effects.
INSTANTIATE_TEST_SUITE_P(Code, LegacyLifetime,
                         ::testing::ValuesIn(AllCodes(
                             {Code::Close, Code::EmitBehind, Code::UpdateBehind, Code::EmitFront,
                              Code::UpdateFront, Code::CursorEffect, Code::ShortEffect})),
                         CodeName);

} // namespace
