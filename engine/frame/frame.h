// The engine frame's shared state: the one place other modules read engine-wide values from
// (options word, engine clock, current out port, run flags, callbacks, extension flags).
#pragma once

#include "kestrel_types.h"

#include <atomic>
#include <cstdint>

namespace krel {

// How a build runs the modules that both builds of the library share: timers, the input thread,
// image uploads (ThisBuild().rules, engine/frame/build.h).
struct SharedRules {
    // Timer callbacks get the milliseconds of the system tick count since their previous call,
    // an asynchronous timer's next call counting from the tick count its elapsed time was
    // taken at; otherwise engine milliseconds, counted from the engine time after the call.
    bool timersOnTickCount = false;
    // The render thread refreshes the virtual-key states right before the inputs callback.
    bool keysBeforeInputsCall = true;
    // The input thread sets its devices up whatever the options, and without optDirectInput
    // refreshes Keys with the virtual-key states once per period in place of polling.
    bool inputThreadAlwaysSetsUp = false;
    // An image larger than the driver's largest texture is taken for an upload with mipmaps
    // (the mipmap builder scales it down) when the load's estimated peak fits its budget;
    // otherwise such an image is refused.
    bool mipmapsScaleLargeImages = false;
};

struct FrameState {
    uint16_t options = 0;
    void* callbacks[4] = {nullptr, nullptr, nullptr, nullptr};
    bool running = false;
    bool appActive = true;
    bool paused = false;
    bool resumeFlag = false;
    // Read by timer threads while the render thread advances them; accessed through
    // std::atomic_ref so their addresses can be handed out as plain LongWords.
    alignas(4) uint32_t engineTime = 0;
    alignas(4) uint32_t frameStep = 0;
    std::atomic<bool> timerPending{false};
    uint8_t currentOutPort = 0;
    // Extension flags of the rendering context (set by LoadExtensions).
    bool swapControl = false;
    bool textureCompression = false;
    bool s3tc = false;
};

// The engine's one frame state.
FrameState& Frame();

inline uint16_t Options() {
    return Frame().options;
}
inline bool HasOption(uint16_t bit) {
    return (Frame().options & bit) != 0;
}
inline uint32_t EngineTime() {
    return std::atomic_ref<uint32_t>(Frame().engineTime).load(std::memory_order_relaxed);
}
inline uint32_t FrameStep() {
    return std::atomic_ref<uint32_t>(Frame().frameStep).load(std::memory_order_relaxed);
}
inline uint8_t CurrentOutPortIndex() {
    return Frame().currentOutPort;
}
inline void* Callback(int slot) {
    return Frame().callbacks[slot];
}

// Entry points of GL_ARB_texture_compression, valid when Frame().textureCompression is set.
struct CompressionEntryPoints {
    void* compressedTexImage3D = nullptr;
    void* compressedTexImage2D = nullptr;
    void* compressedTexImage1D = nullptr;
    void* compressedTexSubImage3D = nullptr;
    void* compressedTexSubImage2D = nullptr;
    void* compressedTexSubImage1D = nullptr;
    void* getCompressedTexImage = nullptr;
};
const CompressionEntryPoints& CompressionEntries();

// True while the engine's rendering context exists (from start-up to teardown). The exported
// calls that need GL return nil or do nothing without it, so that nothing reaches GL before
// krelInit or after teardown.
bool HasRenderingContext();

// Uniform random value in [0, 1) from the engine's MT19937 generator.
double Random();
// Seeds the engine's generator.
void SeedRandom(uint32_t seed);

} // namespace krel
