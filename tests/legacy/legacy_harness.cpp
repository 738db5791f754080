#include "legacy_harness.h"

#include "engine/frame/frame.h"

#include <GL/gl.h>

#include <fstream>

namespace krel::testing {

uint32_t StartLegacy(uint16_t options, PCallProcs procs, int width, int height) {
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
    std::vector<uint8_t> b(18, 0);
    b[2] = 2;
    b[12] = uint8_t(w);
    b[13] = uint8_t(w >> 8);
    b[14] = uint8_t(h);
    b[15] = uint8_t(h >> 8);
    b[16] = 32;
    b[17] = 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = at(x, y);
            b.insert(b.end(), {uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24), uint8_t(p)});
        }
    return b;
}

} // namespace krel::testing
