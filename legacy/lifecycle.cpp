// What the legacy build's lifecycle does differently in the frame both builds share: no log,
// three callbacks, one options bit (0x0080) for the input timer, no engine clock, timers served
// after the swap on real milliseconds without a key refresh, krelExit ends the loop only, the
// frame draws the sprite lists by z level, and teardown clears the lists and the textures (the
// effects too on the window's destroy path). The mipmap builder scales down images larger than
// the driver takes.
#include "engine/frame/build.h"
#include "engine/frame/frame.h"
#include "engine/resources/image_files.h"
#include "legacy/outports.h"
#include "legacy/sprites.h"
#include "legacy/text.h"
#include "legacy/widgets.h"
#include "legacy/window.h"
#include "kestrel_legacy.h"

namespace krel::legacy {
namespace {

// Draws the z levels 0 up to the z-level count - 1 (counted in a byte, so a count of 0 draws
// all 256), each kind in its fixed order.
void DrawZLevels() {
    const uint8_t last = uint8_t(sprites::ZLevelsCount() - 1);
    for (int z = 0; z <= last; ++z) {
        sprites::DrawEasySprites(uint8_t(z));
        sprites::DrawExSprites(uint8_t(z));
        sprites::DrawAnimSprites(uint8_t(z));
        sprites::DrawUserObjects(uint8_t(z));
        text::DrawTextSprites(uint8_t(z));
        widgets::DrawButtons(uint8_t(z));
        widgets::DrawSliders(uint8_t(z));
        if (!Frame().running) break; // a procedure tore the engine down
    }
}

constexpr ClearFunction kClears[] = {
    krelClearEasySprites,   krelClearExSprites,   krelClearAnimSprites,
    krelClearUserObjects,   krelClearTextSprites, krelClearButtonSprites,
    krelClearSliderSprites, krelClearTextures,    images::UnloadDevIL};
constexpr ClearFunction kWindowClears[] = {krelClearEffects};

} // namespace
} // namespace krel::legacy

namespace krel {

const BuildProfile& ThisBuild() {
    static const BuildProfile build{
        .rules = {.timersOnTickCount = true,
                  .keysBeforeInputsCall = false,
                  .inputThreadAlwaysSetsUp = true,
                  .mipmapsScaleLargeImages = true},
        .callbackCount = 3,
        .inputsTimerOption = optInputsTimer,
        .engineClock = false,
        .timersAfterSwap = true,
        .exitDestroysWindow = false,
        .window = legacy::window::Rules(),
        .outPorts = legacy::outports::Hooks(),
        .openLog = nullptr,
        .log = nullptr,
        .startUpDone = nullptr,
        .drawFrame = legacy::DrawZLevels,
        .clears = legacy::kClears,
        .windowClears = legacy::kWindowClears,
    };
    return build;
}

} // namespace krel
