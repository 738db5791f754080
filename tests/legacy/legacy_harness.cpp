/*
 * Starts the engine on a test clock and gives the legacy tests GL state queries and small image
 * files. The queries need the GL context that start-up creates; TgaBytes builds the bytes that
 * WriteFile then stores for a texture to load.
 */
#include "legacy_harness.h"

#include "engine/frame/frame.h"

#include <GL/gl.h>

#include <fstream>

namespace krel::testing {

uint32_t StartLegacy(uint16_t options, PCallProcs procs, int width, int height) {
    // Set before krelInit, so start-up already runs on the test clock.
    UseTestClock();
    const uint32_t handle = krelInit(options, procs, 0, 0, width, height, "legacy test", 10);
    Settle();
    Frame().running = true;
    return handle;
}

bool GLEnabled(unsigned cap) {
    return glIsEnabled(GLenum(cap)) == GL_TRUE;
}

int GLInteger(unsigned name) {
    GLint v = 0;
    glGetIntegerv(GLenum(name), &v);
    return v;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

std::vector<uint8_t> TgaBytes(int w, int h, uint32_t (*at)(int x, int y)) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = at(x, y);
            // Pixels are 0xRRGGBBAA: 0xFF0000FF becomes FF, 00, 00, FF, an opaque red.
            rgba.insert(rgba.end(),
                        {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
    return TgaFile(uint32_t(w), uint32_t(h), rgba);
}

} // namespace krel::testing
