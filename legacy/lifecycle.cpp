// The legacy engine's lifecycle and main loop: start-up, the frame sequence by z level, the
// message loop that krelExit ends without tearing anything down, and teardown.
#include "legacy/lifecycle.h"

#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/frame/load_log.h"
#include "engine/frame/loop.h"
#include "engine/frame/timers.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/resources/image_files.h"
#include "legacy/lists.h"
#include "legacy/outports.h"
#include "legacy/sprites.h"
#include "legacy/text.h"
#include "legacy/widgets.h"
#include "legacy/window.h"
#include "kestrel_legacy.h"

#include <GL/gl.h>

namespace krel {
namespace {

// The legacy frame state: timers measure real milliseconds; the inputs callback gets no key
// refresh of its own; the input thread sets its devices up whatever the options.
FrameState g_frame{.rules = {.timersOnTickCount = true,
                             .keysBeforeInputsCall = false,
                             .inputThreadAlwaysSetsUp = true}};
bool g_up = false;       // started and not yet torn down
bool g_started = false;  // a start-up ran since load
bool g_inLoop = false;   // krelStart's message loop is running
bool g_inRender = false; // krelRender is drawing a frame

// Marks the frame in progress for as long as it runs.
struct RenderScope {
    RenderScope() { g_inRender = true; }
    ~RenderScope() { g_inRender = false; }
};

// Shared start-up of krelInit (child false) and krelInit2 (child true).
uint32_t StartUp(bool child, uint16_t options, PCallProcs procs, int32_t x, int32_t y,
                 int32_t width, int32_t height, const char* caption, uint32_t parent,
                 uint32_t interval) {
    // Start-up from a callback inside the loop or a frame would pull the window and the
    // rendering context from under them: refused.
    if (g_inLoop || g_inRender) return 0;
    // A start while the engine is up first takes the running engine down.
    if (g_up) legacy::lifecycle::TearDown(false);
    plat::ResetMessages();
    g_frame.running = false;
    g_frame.appActive = true;
    g_frame.timerPending = false;
    // A later start begins where the first one did.
    if (g_started) {
        g_frame.currentOutPort = 0;
        timers::ResetTimes();
        input::ResetRecord();
    }
    g_started = true;

    g_frame.options = options;
    if (procs)
        for (int i = 0; i < 3; ++i)
            g_frame.callbacks[i] = (*procs)[i];

    timers::EndWithTheLibrary();
    plat::StartWindowSystem();
    const bool popup = !child && (options & optFullScreen);
    if (popup && (options & optChangeDisplayMode) && plat::TestDisplayMode(width, height))
        plat::SetDisplayMode(width, height);

    const uint32_t handle =
        legacy::window::CreateEngineWindow(child, parent, x, y, width, height, caption, popup);
    g_up = true;
    if (!child && (options & optTopMost)) plat::SetTopMost(true);
    plat::ShowWindow(plat::ShowMode::Show);
    if (!child && (options & optHideCursor)) plat::ShowSystemCursor(false);

    input::ResetJoystick();
    if (options & optInputsTimer)
        krelAddTimer(0, reinterpret_cast<TTimer_proc>(g_frame.callbacks[2]), interval);

    legacy::window::CreateGLContext();
    legacy::window::LoadExtensions();
    // Images come through DevIL only when it can be bound.
    if ((options & optDevIL) && !images::LoadDevIL()) g_frame.options &= uint16_t(~optDevIL);
    if (child) g_frame.running = true;
    return handle;
}

// Draws the z levels 0 up to the z-level count - 1 (counted in a byte, so a count of 0 draws
// all 256), each kind in its fixed order.
void DrawZLevels() {
    using namespace legacy;
    const uint8_t last = uint8_t(sprites::ZLevelsCount() - 1);
    BeginPass();
    for (int z = 0; z <= last; ++z) {
        sprites::DrawEasySprites(uint8_t(z));
        sprites::DrawExSprites(uint8_t(z));
        sprites::DrawAnimSprites(uint8_t(z));
        sprites::DrawUserObjects(uint8_t(z));
        text::DrawTextSprites(uint8_t(z));
        widgets::DrawButtons(uint8_t(z));
        widgets::DrawSliders(uint8_t(z));
        if (!g_frame.running) break; // a procedure tore the engine down
    }
    EndPass();
}

} // namespace

FrameState& Frame() {
    return g_frame;
}

// The legacy build keeps no log file: its lines reach standard error when KREL_LOG=stderr.
void log::WriteBuildLine(const std::string& line) {
    log::Mirror(line.c_str());
}

namespace legacy::lifecycle {

void TearDown(bool windowPath) {
    if (!g_up) return;
    g_frame.running = false;
    timers::StopAll();
    plat::Sleep(50);
    timers::JoinAll(); // every timer thread has ended before anything is freed
    krelClearEasySprites();
    krelClearExSprites();
    krelClearAnimSprites();
    krelClearUserObjects();
    krelClearTextSprites();
    krelClearButtonSprites();
    krelClearSliderSprites();
    krelClearTextures();
    images::UnloadDevIL(); // also when no texture was left to clear
    if (windowPath) krelClearEffects();
    window::ReleaseGLContext();
    g_up = false;
    // The message loop ends with the engine, whichever path took it down.
    if (windowPath || g_inLoop) plat::PostQuitMessage();
}

} // namespace legacy::lifecycle
} // namespace krel

using namespace krel;
using namespace krel::legacy;

extern "C" {

KREL_API uint32_t krelInit(uint16_t Options, PCallProcs Procs, int32_t X, int32_t Y, int32_t Width,
                           int32_t Height, const char* Caption, uint32_t Interval) {
    return StartUp(false, Options, Procs, X, Y, Width, Height, Caption, 0, Interval);
}

KREL_API uint32_t krelInit2(uint16_t Options, PCallProcs Procs, int32_t X, int32_t Y, int32_t Width,
                            int32_t Height, uint32_t Parent, uint32_t Interval) {
    return StartUp(true, Options, Procs, X, Y, Width, Height, nullptr, Parent, Interval);
}

KREL_API void krelStart(void) {
    // Called again from a callback inside the loop: the loop is already running.
    if (!g_up || g_inLoop) return;
    g_frame.running = true;
    g_inLoop = true;
    loop::Run([](int i) { return outports::At(i).Enabled != 0; }, krelRender);
    g_inLoop = false;
}

KREL_API void krelRender(void) {
    // A callback of the frame cannot draw a frame of its own.
    if (!g_frame.running || g_inRender) return;
    RenderScope scope;
    // Application code ran since the last frame and may have changed GL state.
    gl::Forget();
    // An embedded host runs a message loop of its own, which cannot see the engine window's
    // events: the frame dispatches them.
    if (!g_inLoop) {
        loop::DispatchWaiting();
        if (!g_frame.running) return;
    }
    TOutPort& p = outports::Current();
    if (!outports::BeginFrame(p, plat::TickCount())) return;
    if (outports::Count() > 1) outports::Apply(p);
    if (!(g_frame.options & optNoClear)) glClear(GL_COLOR_BUFFER_BIT);
    DrawZLevels();
    if (!g_frame.running) return;

    if (auto render = reinterpret_cast<TRender_proc>(g_frame.callbacks[1])) {
        render(g_frame.currentOutPort);
        gl::Forget();
    }
    plat::SwapBuffers();
    // Timers due since the last frame, on real milliseconds; the key states are not refreshed.
    if (g_frame.timerPending) timers::ServePending();
    plat::Sleep(0);
}

KREL_API void krelExit(void) {
    // Once the engine is down there is no loop of its to end.
    if (!g_up) return;
    plat::PostQuitMessage();
}

KREL_API void krelDestroy(void) {
    legacy::lifecycle::TearDown(false);
}

} // extern "C"
