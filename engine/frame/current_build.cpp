// The current build's side of the frame both builds share: its rules, the layers, cursor and
// short effects of its frame, the tables its teardown clears, the GUI handlers of its window,
// its log; and the frame calls only its interface has (pause, clock, run-time options,
// callbacks, clear colour, alpha test, frame capture).
#include "engine/effects/short_effects.h"
#include "engine/frame/build.h"
#include "engine/frame/capture.h"
#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/frame/lifecycle.h"
#include "engine/frame/log.h"
#include "engine/frame/current_outports.h"
#include "engine/frame/window.h"
#include "engine/gui/cursor.h"
#include "engine/platform/platform.h"
#include "engine/resources/image_files.h"
#include "engine/sprites/draw.h"
#include "kestrel.h"

#include <GL/gl.h>

#include <string>

namespace krel {
namespace {

// The short effects before the sprites, the out port's layer range, the cursor and the short
// effects after them.
void DrawFrame() {
    TOutPort& p = outports::Current();
    effects::RunShortEffects(true);
    if (!Frame().running) return; // a callback tore the engine down
    // The out port's layer range as it stood when the frame began, in increasing order.
    const int firstLayer = p.FirstLayer, lastLayer = p.LastLayer;
    // A callback that tore the engine down during the frame ends it at its return.
    for (int layer = firstLayer; layer <= lastLayer && Frame().running; ++layer)
        sprites::DrawLayer(layer);
    if (!Frame().running) return;
    gui::DrawCursor(); // when enabled and visible
    if (!Frame().running) return;
    effects::RunShortEffects(false);
}

// The main out port's frame time starts at start-up, and it draws layers 0 to 3.
void StartUpDone() {
    TOutPort& main = outports::Current();
    main.FrameTime = plat::TickCount();
    main.LastLayer = 3;
}

constexpr ClearFunction kClears[] = {krelClearAllLayers, krelClearTextures, images::UnloadDevIL,
                                     krelClearEffects, effects::TearDownShortEffects};

} // namespace

const BuildProfile& ThisBuild() {
    static const BuildProfile build{
        .rules = {},
        .callbackCount = 4,
        .inputsTimerOption = optInputsTimer,
        .engineClock = true,
        .timersAfterSwap = false,
        .exitDestroysWindow = true,
        .window = {.doubleClicks = true,
                   .sizeWithoutHeightIgnored = true,
                   .alphaFunction = true,
                   .perspectiveHint = true,
                   .compressionExtensions = true,
                   .mouse = {gui::GuiMouseMove, gui::GuiMouseDown, gui::GuiMouseUp,
                             gui::GuiDoubleClick}},
        .outPorts = outports::Hooks(),
        .openLog = log::OpenLog,
        .log = log::Write,
        .startUpDone = StartUpDone,
        .drawFrame = DrawFrame,
        .clears = kClears,
        .windowClears = {},
    };
    return build;
}

} // namespace krel

using namespace krel;

extern "C" {

KREL_API void krelPause(void) {
    Frame().paused = !Frame().paused;
}

KREL_API void krelGetTimes(uint32_t** TimePtr, uint32_t** StepPtr) {
    if (TimePtr) *TimePtr = &Frame().engineTime;
    if (StepPtr) *StepPtr = &Frame().frameStep;
}

KREL_API uint8_t krelIncludeOpt(uint16_t Option) {
    FrameState& f = Frame();
    const bool wasSet = (f.options & Option) != 0;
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
        if (!wasSet && f.swapControl) window::SetSwapInterval(1);
        break;
    default:
        return 0;
    }
    f.options |= Option;
    return 1;
}

KREL_API uint8_t krelExcludeOpt(uint16_t Option) {
    FrameState& f = Frame();
    const bool wasSet = (f.options & Option) != 0;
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
        if (wasSet && f.swapControl) window::SetSwapInterval(0);
        break;
    default:
        return 0;
    }
    f.options &= uint16_t(~Option);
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
    Frame().callbacks[Index] = Proc;
}

KREL_API uint8_t krelSaveFrame(const char* FileName) {
    std::string why;
    if (!FileName || !*FileName) {
        why = "no file name";
    } else if (capture::SaveWindow(FileName, lifecycle::InRender(), why)) {
        return 1;
    }
    log::Write(
        ("Frame not saved to \"" + std::string(FileName ? FileName : "") + "\": " + why).c_str(),
        true, true);
    return 0;
}

} // extern "C"
