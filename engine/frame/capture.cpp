// Frame capture (capture.h): the client area read back from GL and written by the platform
// layer's PNG writer.
#include "engine/frame/capture.h"

#include "engine/platform/platform.h"

#include <GL/gl.h>

#include <cstdint>
#include <vector>

namespace krel::capture {

bool SaveWindow(const char* path, bool beforeSwap, std::string& why) {
    if (!plat::HasGLContext()) {
        why = "there is no rendering context";
        return false;
    }
    int width = 0, height = 0;
    plat::GetClientSize(width, height);
    if (width <= 0 || height <= 0) {
        why = "the window has no client area";
        return false;
    }
    // Kept between captures: a run that captures many frames allocates once.
    static std::vector<uint8_t> pixels;
    pixels.resize(size_t(width) * size_t(height) * 3);
    GLint readBuffer = GL_BACK, packAlignment = 4;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // Between frames the back buffer still holds the frame last swapped: the window system's
    // front buffer cannot be read back on every driver (Mesa's software one gives black).
    (void)beforeSwap;
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glReadBuffer(GLenum(readBuffer));
    // GL's rows run bottom to top.
    return plat::WritePng(path, width, height, pixels.data(), size_t(width) * 3, true, why);
}

} // namespace krel::capture
