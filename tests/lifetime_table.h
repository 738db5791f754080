// The table of the lifetime tests of both builds: every kind of application code the engine
// calls, every destructive call that code may make, and the driver that runs each cell on a
// build's scene. Freed memory is filled with a pattern (glibc's M_PERTURB), so that a read of a
// freed record goes wrong in the release build too, not only under AddressSanitizer.
#pragma once

#include "harness_core.h"

#include "engine/frame/frame.h"
#include "kestrel_platform.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

// The calls of whichever build the test links that both make alike.
extern "C" void krelRender(void);
extern "C" int32_t krelAddTimer(uint8_t Synchronous, void (*Proc)(uint32_t), uint32_t Interval);
extern "C" void krelDeleteTimer(int32_t Index);

namespace lifetime_table {

// Who calls: the kinds of application code the engine runs.
enum class Code : uint8_t {
    Render,        // the end-of-frame callback
    Inputs,        // the inputs callback of the input timer
    Close,         // the close callback (window path of the teardown)
    Window,        // the window callback, on a mouse message
    UserObject,    // a user object's procedure
    EmitBehind,    // OnEmit of particles in a slot behind an easy sprite
    UpdateBehind,  // OnUpdate of particles in a slot behind an animated sprite
    EmitFront,     // OnEmit of particles in a slot in front of an animated sprite
    UpdateFront,   // OnUpdate of particles in a slot in front of an easy sprite
    CursorEffect,  // OnEmit of particles behind the engine cursor
    ShortEffect,   // OnTick of a short effect (timed user events)
    SyncTimer,     // a synchronous timer, served by the frame
    ThreadedTimer, // an asynchronous timer, on its own thread, while the frame waits for it
    Button,        // a button's OnChange, from the mouse handling
    Slider,        // a slider's OnChange, from the mouse handling
    Count
};

// What it does, once.
enum class Act : uint8_t {
    DeleteSelf,     // deletes the record the code belongs to
    DeleteOwner,    // deletes the sprite whose slot holds it
    DeleteSibling,  // deletes another record that the same walk reaches after it
    ClearList,      // clears the list that holds its record (for record-less code: layer 0)
    ClearAll,       // clears every list of records
    DeleteTexture,  // deletes the texture the scene draws with
    ClearTextures,  // deletes every texture (fonts' atlases too)
    FreeFont,       // frees the font of the text sprite and the button's caption
    Destroy,        // krelDestroy
    DestroyAndInit, // krelDestroy and then a new krelInit
    Count
};

inline const char* Name(Code c) {
    static const char* const kNames[] = {
        "Render",      "Inputs",       "Close",         "Window",      "UserObject",
        "EmitBehind",  "UpdateBehind", "EmitFront",     "UpdateFront", "CursorEffect",
        "ShortEffect", "SyncTimer",    "ThreadedTimer", "Button",      "Slider"};
    static_assert(sizeof kNames / sizeof *kNames == size_t(Code::Count));
    return kNames[size_t(c)];
}

inline const char* Name(Act a) {
    static const char* const kNames[] = {
        "DeleteSelf",    "DeleteOwner",   "DeleteSibling", "ClearList", "ClearAll",
        "DeleteTexture", "ClearTextures", "FreeFont",      "Destroy",   "DestroyAndInit"};
    static_assert(sizeof kNames / sizeof *kNames == size_t(Act::Count));
    return kNames[size_t(a)];
}

// The kinds of code of a build: all of them but those listed as missing.
inline std::vector<Code> AllCodes(std::initializer_list<Code> missing = {}) {
    std::vector<Code> codes;
    for (size_t c = 0; c < size_t(Code::Count); ++c)
        if (std::find(missing.begin(), missing.end(), Code(c)) == missing.end())
            codes.push_back(Code(c));
    return codes;
}

inline bool TearsDown(Act a) {
    return a == Act::Destroy || a == Act::DestroyAndInit;
}

// The armed cell and what happened to it. Written by the callbacks (one of them on a timer
// thread, while the test thread waits for `fired`), read by the test.
struct Cell {
    Code code = Code::Count;
    Act act = Act::Count;
    std::atomic<bool> fired{false};
    std::atomic<bool> tornDown{false};
    std::atomic<int> callsAfterTeardown{0};
    std::atomic<int64_t> initResult{-1};
    const void* target = nullptr; // the record the act deleted, when it names one
};
inline Cell g_cell;

// Every callback of a scene calls this with its kind: calls after the teardown are counted, and
// the first call of the armed kind performs the act through `perform(act, code)`.
template <typename Perform>
void Fire(Code code, Perform perform) {
    if (g_cell.tornDown) ++g_cell.callsAfterTeardown;
    if (code != g_cell.code || g_cell.fired) return;
    perform(g_cell.act, code);
    if (TearsDown(g_cell.act)) g_cell.tornDown = true;
    g_cell.fired = true;
}

inline void Arm(Code code, Act act) {
    g_cell.code = code;
    g_cell.act = act;
    g_cell.fired = false;
    g_cell.tornDown = false;
    g_cell.callsAfterTeardown = 0;
    g_cell.initResult = -1;
    g_cell.target = nullptr;
}

// Client pixels over the scenes' button and slider (on a 160 x 120 window).
constexpr int32_t kButtonPx = 100 | 5 << 16, kSliderPx = 100 | 45 << 16;

// One frame 20 ms after the last.
inline void Step() {
    krel::testing::AdvanceTicks(20);
    krelRender();
}

// Runs the engine until the armed code has run, for the codes both builds have: the window
// callback and the button on a move over the button, the slider on a press on it, the threaded
// timer (`threadedTimer`, calling Fire) while this thread waits for its act as an application
// serialises it, and frames for the rest (timers and the input thread mark their calls due in
// real time).
inline void DriveUntilFired(Code code, void (*threadedTimer)(uint32_t)) {
    using krel::testing::Deliver;
    switch (code) {
    case Code::Window:
    case Code::Button:
        Deliver(WM_MOUSEMOVE, 0, kButtonPx);
        break;
    case Code::Slider:
        Deliver(WM_LBUTTONDOWN, MK_LBUTTON, kSliderPx);
        break;
    case Code::ThreadedTimer: {
        const int32_t timer = krelAddTimer(0, threadedTimer, 1);
        for (int i = 0; i < 5000 && !g_cell.fired; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!g_cell.tornDown) krelDeleteTimer(timer);
        break;
    }
    default:
        for (int i = 0; i < 2500 && !g_cell.fired; ++i) {
            Step();
            if (!g_cell.fired) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        break;
    }
}

// What follows the act: two frames, mouse events over the widgets while the engine runs, and
// the frame drawn after them.
inline krel::testing::Image Aftermath() {
    using krel::testing::Deliver;
    Step();
    Step();
    if (krel::Frame().running) {
        Deliver(WM_MOUSEMOVE, 0, kButtonPx);
        Deliver(WM_LBUTTONDOWN, MK_LBUTTON, kButtonPx);
        Deliver(WM_MOUSEMOVE, MK_LBUTTON, kSliderPx);
        Deliver(WM_LBUTTONUP, 0, kSliderPx);
    }
    krel::testing::AdvanceTicks(20);
    return krel::testing::RenderAndCapture();
}

// Fills freed memory with a pattern for the whole test program (the sanitizers' allocator has
// its own way of catching such reads and ignores this).
inline const int kPerturbFreed = mallopt(M_PERTURB, 0xA5);

// Runs every cell of `code` on the build's scene. The scene provides:
//   bool Has(Code, Act)  whether the cell exists (the act names a record the code has)
//   void Start(Code)     the engine up and the scene built for that code
//   void Drive(Code)     runs frames and messages until the armed code has run
//   void Check(Act, const Image&)  what must hold after the act, given the frame drawn after it
//   void Stop()          the engine down, ready for the next cell
template <typename Scene>
void RunCells(Code code) {
    for (size_t a = 0; a < size_t(Act::Count); ++a) {
        const Act act = Act(a);
        if (!Scene::Has(code, act)) continue;
        SCOPED_TRACE(std::string(Name(code)) + " / " + Name(act));
        Scene::Start(code);
        Arm(code, act);
        Scene::Drive(code);
        EXPECT_TRUE(g_cell.fired) << "the code never ran";
        const krel::testing::Image after = Aftermath();
        if (g_cell.fired) {
            Scene::Check(act, after);
            if (TearsDown(act)) {
                EXPECT_EQ(g_cell.callsAfterTeardown, 0) << "application code ran after teardown";
                if (act == Act::DestroyAndInit) {
                    EXPECT_EQ(g_cell.initResult, 0) << "start-up from application code";
                }
            }
        }
        Scene::Stop();
    }
}

// gtest parameter names.
inline std::string CodeName(const ::testing::TestParamInfo<Code>& info) {
    return Name(info.param);
}
inline void PrintTo(Code c, std::ostream* os) {
    *os << Name(c);
}

} // namespace lifetime_table
