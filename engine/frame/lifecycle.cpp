// Engine lifecycle and main loop: start-up, the frame sequence, the engine clock, run-time
// options and teardown.
#include "engine/frame/lifecycle.h"

#include "engine/effects/short_effects.h"
#include "engine/frame/capture.h"
#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/frame/loop.h"
#include "engine/frame/log.h"
#include "engine/frame/outport_table.h"
#include "engine/frame/outports.h"
#include "engine/frame/timers.h"
#include "engine/frame/window.h"
#include "engine/gui/cursor.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/resources/image_files.h"
#include "engine/sprites/draw.h"
#include "kestrel_platform.h"

#include <GL/gl.h>

#include <atomic>
#include <string>

namespace krel {
namespace {

FrameState g_frame;
bool g_up = false;       // started and not yet torn down
bool g_started = false;  // a start-up ran since load
bool g_inLoop = false;   // krelStart's message loop is running
bool g_inRender = false; // krelRender is drawing a frame

void SetClock(uint32_t step) {
    std::atomic_ref<uint32_t>(g_frame.frameStep).store(step, std::memory_order_relaxed);
    if (step != 0) {
        std::atomic_ref<uint32_t> time(g_frame.engineTime);
        time.store(time.load(std::memory_order_relaxed) + step, std::memory_order_relaxed);
    }
}

// Shared start-up of krelInit (child false) and krelInit2 (child true).
uint32_t StartUp(bool child, uint16_t options, PCallProcs procs, int32_t x, int32_t y,
                 int32_t width, int32_t height, const char* caption, uint32_t parent,
                 uint32_t interval) {
    // Start-up from a callback inside the loop or a frame would pull the window and the
    // rendering context from under them: refused.
    if (g_inLoop || g_inRender) return 0;
    // A start while the engine is up first takes the running engine down.
    if (g_up) lifecycle::TearDown(false);
    plat::ResetMessages();
    g_frame.running = false;
    g_frame.appActive = true;
    g_frame.resumeFlag = false;
    g_frame.timerPending = false;
    // Paused stays as the application set it. A later start begins where the first one did.
    if (g_started) {
        SetClock(0);
        std::atomic_ref<uint32_t>(g_frame.engineTime).store(0, std::memory_order_relaxed);
        g_frame.currentOutPort = 0;
        timers::ResetTimes();
        input::ResetRecord();
    }
    g_started = true;

    g_frame.options = options;
    log::OpenLog();
    if (procs)
        for (int i = 0; i < 4; ++i)
            g_frame.callbacks[i] = (*procs)[i];

    timers::EndWithTheLibrary();
    plat::StartWindowSystem();
    const bool popup = !child && (options & optFullScreen);
    if (popup && (options & optChangeDisplayMode)) window::ChangeDisplayMode(width, height);

    const uint32_t handle =
        window::CreateEngineWindow(child, parent, x, y, width, height, caption, popup);
    g_up = true;
    if (!child) {
        log::Write("WINDOW_CREATE    ok", true, true);
        if (options & optTopMost) plat::SetTopMost(true);
        plat::ShowWindow(plat::ShowMode::Show);
        if (options & optHideCursor) plat::ShowSystemCursor(false);
    } else {
        plat::ShowWindow(plat::ShowMode::Show);
    }

    input::ResetJoystick();
    if (options & optInputsTimer)
        krelAddTimer(0, reinterpret_cast<TTimer_proc>(g_frame.callbacks[2]), interval);

    window::CreateGLContext();
    window::LoadExtensions();
    if (g_frame.swapControl) window::SetSwapInterval((options & optVSync) ? 1 : 0);
    // Images come through DevIL only when it can be bound.
    if ((options & optDevIL) && !images::LoadDevIL()) g_frame.options &= uint16_t(~optDevIL);

    TOutPort& current = outports::Current();
    current.FrameTime = plat::TickCount();
    current.LastLayer = 3;
    if (child) g_frame.running = true;
    SeedRandom(plat::TickCount());
    return handle;
}

} // namespace

FrameState& Frame() {
    return g_frame;
}

namespace lifecycle {

void TearDown(bool windowPath) {
    if (!g_up) return;
    g_frame.running = false;
    timers::StopAll();
    if (windowPath)
        if (auto close = reinterpret_cast<TClose_func>(g_frame.callbacks[3])) {
            close();
            gl::Forget();
        }
    plat::Sleep(50);
    timers::JoinAll(); // every timer thread has ended before anything is freed
    // Module tables, in this order: layers, textures, effects, short effects.
    krelClearAllLayers();
    krelClearTextures();
    images::UnloadDevIL(); // also when no texture was left to clear
    krelClearEffects();
    effects::TearDownShortEffects();
    window::ReleaseGLContext();
    g_up = false;
    if (windowPath) log::Write("Normal exiting...", true, true);
    // The message loop ends with the engine, whichever path took it down.
    if (windowPath || g_inLoop) plat::PostQuitMessage();
}

} // namespace lifecycle
} // namespace krel

using namespace krel;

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
    SeedRandom(plat::TickCount());
    g_frame.running = true;
    g_inLoop = true;
    loop::Run([](int i) { return outports::At(i).Enabled != 0; }, krelRender);
    g_inLoop = false;
}

namespace {

// Marks the frame in progress for as long as it runs.
struct RenderScope {
    RenderScope() { g_inRender = true; }
    ~RenderScope() { g_inRender = false; }
};

} // namespace

KREL_API void krelRender(void) {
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

    if (g_frame.resumeFlag) {
        g_frame.resumeFlag = false;
        SetClock(0);
    } else if (!g_frame.paused && g_frame.currentOutPort == 0) {
        SetClock(p.FrameDelta);
    } else {
        SetClock(0);
    }

    if (g_frame.timerPending) timers::ServePending();
    if (!g_frame.running) return; // a callback tore the engine down
    if (outports::Count() > 1) outports::Apply(p);
    if (!(g_frame.options & optNoClear)) glClear(GL_COLOR_BUFFER_BIT);
    effects::RunShortEffects(true);
    if (!g_frame.running) return; // a callback tore the engine down
    // The out port's layer range as it stood when the frame began, in increasing order.
    const int firstLayer = p.FirstLayer, lastLayer = p.LastLayer;
    for (int layer = firstLayer; layer <= lastLayer; ++layer)
        sprites::DrawLayer(layer);
    gui::DrawCursor(); // when enabled and visible
    effects::RunShortEffects(false);
    // A callback that tore the engine down during the frame ends it here.
    if (!g_frame.running) return;

    if (auto render = reinterpret_cast<TRender_proc>(g_frame.callbacks[1])) {
        render(g_frame.currentOutPort);
        gl::Forget();
    }
    plat::SwapBuffers();
    plat::Sleep(0);
}

KREL_API void krelExit(void) {
    // Once the engine is down there is nothing to end (a callback that calls it on every
    // message would otherwise keep the loop from ever taking its quit message).
    if (!g_up) return;
    plat::PostMessage(WM_DESTROY, 0, 0);
}

KREL_API void krelDestroy(void) {
    lifecycle::TearDown(false);
}

KREL_API void krelPause(void) {
    g_frame.paused = !g_frame.paused;
}

KREL_API void krelGetTimes(uint32_t** TimePtr, uint32_t** StepPtr) {
    if (TimePtr) *TimePtr = &g_frame.engineTime;
    if (StepPtr) *StepPtr = &g_frame.frameStep;
}

KREL_API uint8_t krelIncludeOpt(uint16_t Option) {
    const bool wasSet = (g_frame.options & Option) != 0;
    switch (Option) {
    case optTopMost:
        if (!wasSet) plat::SetTopMost(true);
        break;
    case optFullScreen:
        if (!wasSet) {
            plat::SetPopupStyle(true);
            plat::SetTopMost(true);
            plat::ShowWindow(plat::ShowMode::Maximized);
        }
        break;
    case optHideCursor:
        if (!wasSet) plat::ShowSystemCursor(false);
        break;
    case optNoClear:
        break;
    case optVSync:
        if (!wasSet && g_frame.swapControl) window::SetSwapInterval(1);
        break;
    default:
        return 0;
    }
    g_frame.options |= Option;
    return 1;
}

KREL_API uint8_t krelExcludeOpt(uint16_t Option) {
    const bool wasSet = (g_frame.options & Option) != 0;
    switch (Option) {
    case optTopMost:
        if (wasSet) plat::SetTopMost(false);
        break;
    case optFullScreen:
        if (wasSet) {
            plat::SetPopupStyle(false);
            plat::ShowWindow(plat::ShowMode::Maximized);
            plat::ShowWindow(plat::ShowMode::Normal);
        }
        break;
    case optHideCursor:
        if (wasSet) plat::ShowSystemCursor(true);
        break;
    case optNoClear:
        break;
    case optVSync:
        if (wasSet && g_frame.swapControl) window::SetSwapInterval(0);
        break;
    default:
        return 0;
    }
    g_frame.options &= uint16_t(~Option);
    return 1;
}

KREL_API void krelSetClearColor(float R, float G, float B) {
    if (HasRenderingContext()) glClearColor(R, G, B, 1.0f);
}

KREL_API void krelSetAlphaTest(TAlphaTest Mode) {
    if (!HasRenderingContext()) return;
    // Called from application code, where the shadow may be stale: every call is issued.
    gl::Forget();
    gl::Enable(gl::Cap::AlphaTest);
    switch (Mode) {
    case atAll:
        gl::Disable(gl::Cap::AlphaTest);
        break;
    case atPrecision:
        gl::AlphaFunc(GL_NOTEQUAL, 0.0f);
        break;
    case atMask:
        gl::AlphaFunc(GL_EQUAL, 1.0f);
        break;
    default:
        break;
    }
}

KREL_API void krelRegisterProc(int32_t Index, void* Proc) {
    if (Index < 0 || Index > 3) return;
    g_frame.callbacks[Index] = Proc;
}

KREL_API uint8_t krelSaveFrame(const char* FileName) {
    std::string why;
    if (!FileName || !*FileName) {
        why = "no file name";
    } else if (capture::SaveWindow(FileName, g_inRender, why)) {
        return 1;
    }
    log::Write(
        ("Frame not saved to \"" + std::string(FileName ? FileName : "") + "\": " + why).c_str(),
        true, true);
    return 0;
}

} // extern "C"
