// What each build of the library gives the frame that both builds share (start-up, teardown,
// krelStart's loop, the prologue of krelRender, the rendering context and the window
// procedure): what differs as data, and the build's own modules as a few hooks. Each build
// defines ThisBuild() once.
#pragma once

#include "engine/frame/frame.h"

#include <array>
#include <cstdint>
#include <span>

// The build's out-port record (each build's public header defines its own); the shared frame
// hands it on by address only.
struct TOutPort;

namespace krel {

// The build's out-port table.
struct OutPortHooks {
    // Only the main out port, covering the client area, and current (context creation).
    void (*reset)(int clientWidth, int clientHeight);
    // Rescales the enabled out ports to a new client size; then the viewport is the main one's.
    void (*resize)(int clientWidth, int clientHeight);
    bool (*enabled)(int index);
    int (*count)();
    // Frame statistics of the current out port at tick count `now`, with its frame delta in
    // `delta`; false when its frame interval has not elapsed.
    bool (*beginFrame)(uint32_t now, uint32_t& delta);
    // Viewport, scissor rectangle and world window of the current out port.
    void (*applyCurrent)();
    // krelGetMainOutPort, krelAddOutPort, krelApplyMainOutPortChanges and krelGetWorldCoord.
    TOutPort* (*main)();
    TOutPort* (*add)(int32_t x, int32_t y, int32_t width, int32_t height, uint16_t frameInterval);
    void (*applyMain)();
    void (*worldPoint)(int x, int y, float& wx, float& wy);
};

// The window and its rendering context.
struct WindowRules {
    bool doubleClicks;             // the window reports double clicks
    bool sizeWithoutHeightIgnored; // a WM_SIZE with a client height of 0 changes nothing
    bool alphaFunction;            // the context starts with glAlphaFunc(GL_GREATER, 0.01)
    bool perspectiveHint;          // and with the fastest perspective correction
    bool compressionExtensions;    // texture compression and S3TC are detected
    // The GUI's handlers of WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP and WM_LBUTTONDBLCLK, in
    // this order; a message without one is left to the default handling.
    std::array<void (*)(), 4> mouse;
};

using ClearFunction = void (*)();

struct BuildProfile {
    SharedRules rules;
    // Start-up and the frame.
    int callbackCount;          // entries of TCallProcs that start-up copies (at most 4)
    uint16_t inputsTimerOption; // the options bit that makes start-up start the input timer
    bool engineClock;           // EngineTime advances with the frames of the main out port
    bool timersAfterSwap;       // pending timers are served after the swap, not before drawing
    bool exitDestroysWindow;    // krelExit destroys the window (else it only ends the loop)
    WindowRules window;
    OutPortHooks outPorts;
    // The engine log; nil in a build that writes none.
    void (*openLog)();
    void (*log)(const char* line, bool openFile, bool closeFile);
    // The build's last steps of start-up, after the image library; nil for none.
    void (*startUpDone)();
    // Draws the current out port's frame, between the clear and the render callback.
    void (*drawFrame)();
    // The tables teardown clears, in this order; on the window's destroy path then also
    // windowClears.
    std::span<const ClearFunction> clears;
    std::span<const ClearFunction> windowClears;
};

// The build that links the shared frame.
const BuildProfile& ThisBuild();

} // namespace krel
