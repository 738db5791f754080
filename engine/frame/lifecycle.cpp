// The engine's lifecycle, written once for both builds of the library: start-up, teardown,
// krelStart's message loop, the start of every frame (re-entry guard, messages of an embedded
// host, out-port pacing, the engine clock, timers, out-port view, clear) and its end (render
// callback, swap). What a build does differently comes from ThisBuild().
#include "engine/frame/lifecycle.h"

#include "engine/frame/build.h"
#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/frame/lifetime.h"
#include "engine/frame/loop.h"
#include "engine/frame/timers.h"
#include "engine/frame/window.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/resources/image_files.h"
#include "kestrel_platform.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>

namespace krel {
namespace {

FrameState g_frame;
bool g_up = false;       // started and not yet torn down
bool g_started = false;  // a start-up ran since load
bool g_inLoop = false;   // krelStart's message loop is running
bool g_inRender = false; // krelRender is drawing a frame
bool g_tearingDown = false;

// Options of both builds' options words.
constexpr uint16_t kTopMost = 0x0001, kFullScreen = 0x0002, kHideCursor = 0x0004, kNoClear = 0x0008,
                   kChangeDisplayMode = 0x0010, kDevIL = 0x0020, kVSync = 0x0100;

// The application's callbacks (slots as in TCallProcs).
using RenderProc = void (*)(uint8_t outPort);
using CloseFunc = uint8_t (*)();

void Log(const char* line, bool openFile, bool closeFile) {
    if (auto log = ThisBuild().log) log(line, openFile, closeFile);
}

// The engine clock: FrameStep := step, and EngineTime advances by it.
void SetClock(uint32_t step) {
    std::atomic_ref<uint32_t>(g_frame.frameStep).store(step, std::memory_order_relaxed);
    if (step != 0) {
        std::atomic_ref<uint32_t> time(g_frame.engineTime);
        time.store(time.load(std::memory_order_relaxed) + step, std::memory_order_relaxed);
    }
}

// The clock of a frame of the current out port, whose frame delta is `delta`: it stands still
// on the first frame after an activation, while paused and while other out ports are drawn.
void AdvanceClock(uint32_t delta) {
    if (g_frame.resumeFlag) {
        g_frame.resumeFlag = false;
        SetClock(0);
    } else if (!g_frame.paused && g_frame.currentOutPort == 0) {
        SetClock(delta);
    } else {
        SetClock(0);
    }
}

// Shared start-up of krelInit (child false) and krelInit2 (child true).
uint32_t StartUp(bool child, uint16_t options, void* const* procs, int32_t x, int32_t y,
                 int32_t width, int32_t height, const char* caption, uint32_t parent,
                 uint32_t interval) {
    const BuildProfile& build = ThisBuild();
    // Start-up from a callback inside the loop, a frame, the window procedure or a teardown
    // would pull the window and the rendering context from under them, and one from a timer
    // thread would make that thread their owner: refused.
    if (g_inLoop || g_inRender || g_tearingDown || lifetime::Walking() || plat::OnEngineThread())
        return 0;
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
    if (build.openLog) build.openLog();
    if (procs) std::copy_n(procs, std::min(build.callbackCount, 4), g_frame.callbacks);

    timers::EndWithTheLibrary();
    plat::StartWindowSystem();
    const bool popup = !child && (options & kFullScreen);
    if (popup && (options & kChangeDisplayMode)) window::ChangeDisplayMode(width, height);

    const uint32_t handle =
        window::CreateEngineWindow(child, parent, x, y, width, height, caption, popup);
    g_up = true;
    if (!child) {
        Log("WINDOW_CREATE    ok", true, true);
        if (options & kTopMost) plat::SetTopMost(true);
    }
    plat::ShowWindow(plat::ShowMode::Show);
    if (!child && (options & kHideCursor)) plat::ShowSystemCursor(false);

    input::ResetJoystick();
    if (options & build.inputsTimerOption) timers::Add(false, g_frame.callbacks[2], interval);

    window::CreateGLContext();
    window::LoadExtensions();
    if (g_frame.swapControl) window::SetSwapInterval((options & kVSync) ? 1 : 0);
    // Images come through DevIL only when it can be bound.
    if ((options & kDevIL) && !images::LoadDevIL()) g_frame.options &= uint16_t(~kDevIL);

    if (build.startUpDone) build.startUpDone();
    if (child) g_frame.running = true;
    SeedRandom(plat::TickCount());
    return handle;
}

// Pending timer callbacks; false when one of them tore the engine down.
bool ServeTimers() {
    if (g_frame.timerPending) timers::ServePending();
    return g_frame.running;
}

// Marks the frame in progress for as long as it runs.
struct RenderScope {
    RenderScope() { g_inRender = true; }
    ~RenderScope() { g_inRender = false; }
};

} // namespace

FrameState& Frame() {
    return g_frame;
}

namespace lifecycle {

bool InRender() {
    return g_inRender;
}

void TearDown(bool windowPath) {
    // A teardown that a callback of this one asks for is this one.
    if (!g_up || g_tearingDown) return;
    g_tearingDown = true;
    lifetime::NoteTeardown(); // a walk that runs ends at its next return from application code
    const BuildProfile& build = ThisBuild();
    g_frame.running = false;
    timers::StopAll();
    if (windowPath)
        if (auto close = reinterpret_cast<CloseFunc>(g_frame.callbacks[3])) {
            close();
            gl::Forget();
        }
    plat::Sleep(50);
    timers::JoinAll(); // every timer thread has ended before anything is freed
    for (ClearFunction clear : build.clears)
        clear();
    if (windowPath)
        for (ClearFunction clear : build.windowClears)
            clear();
    window::ReleaseGLContext();
    g_up = false;
    g_tearingDown = false;
    if (windowPath) Log("Normal exiting...", true, true);
    // The message loop ends with the engine, whichever path took it down.
    if (windowPath || g_inLoop) plat::PostQuitMessage();
}

} // namespace lifecycle
} // namespace krel

using namespace krel;

// The exported calls of both builds. TCallProcs has four entries in the current build and
// three in the legacy one: start-up copies the build's count of them (ThisBuild()).
extern "C" {

KREL_API uint32_t krelInit(uint16_t Options, void* (*Procs)[], int32_t X, int32_t Y, int32_t Width,
                           int32_t Height, const char* Caption, uint32_t Interval) {
    return StartUp(false, Options, Procs ? *Procs : nullptr, X, Y, Width, Height, Caption, 0,
                   Interval);
}

KREL_API uint32_t krelInit2(uint16_t Options, void* (*Procs)[], int32_t X, int32_t Y, int32_t Width,
                            int32_t Height, uint32_t Parent, uint32_t Interval) {
    return StartUp(true, Options, Procs ? *Procs : nullptr, X, Y, Width, Height, nullptr, Parent,
                   Interval);
}

KREL_API void krelRender(void);

KREL_API void krelStart(void) {
    // Called again from a callback inside the loop: the loop is already running.
    if (!g_up || g_inLoop) return;
    SeedRandom(plat::TickCount());
    g_frame.running = true;
    g_inLoop = true;
    loop::Run(ThisBuild().outPorts.enabled, krelRender);
    g_inLoop = false;
}

KREL_API void krelRender(void) {
    // A callback of the frame cannot draw a frame of its own.
    if (!g_frame.running || g_inRender) return;
    const BuildProfile& build = ThisBuild();
    RenderScope scope;
    // Records that application code deletes during the frame are freed when it ends.
    lifetime::WalkScope walk;
    // Application code ran since the last frame and may have changed GL state.
    gl::Forget();
    // An embedded host runs a message loop of its own, which cannot see the engine window's
    // events: the frame dispatches them.
    if (!g_inLoop) {
        loop::DispatchWaiting();
        if (!g_frame.running) return;
    }
    uint32_t delta = 0;
    if (!build.outPorts.beginFrame(plat::TickCount(), delta)) return;
    if (build.engineClock) AdvanceClock(delta);
    if (!build.timersAfterSwap && !ServeTimers()) return;
    if (build.outPorts.count() > 1) build.outPorts.applyCurrent();
    if (!(g_frame.options & kNoClear)) glClear(GL_COLOR_BUFFER_BIT);
    build.drawFrame();
    // A callback that tore the engine down during the frame ends it here.
    if (!g_frame.running) return;

    if (auto render = reinterpret_cast<RenderProc>(g_frame.callbacks[1])) {
        render(g_frame.currentOutPort);
        gl::Forget();
        if (!g_frame.running) return;
    }
    plat::SwapBuffers();
    if (build.timersAfterSwap) ServeTimers();
    plat::Sleep(0);
}

KREL_API void krelExit(void) {
    // Once the engine is down there is nothing to end (a callback that calls it on every
    // message would otherwise keep the loop from ever taking its quit message).
    if (!g_up) return;
    if (ThisBuild().exitDestroysWindow)
        plat::PostMessage(WM_DESTROY, 0, 0);
    else
        plat::PostQuitMessage();
}

KREL_API void krelDestroy(void) {
    lifecycle::TearDown(false);
}

} // extern "C"
