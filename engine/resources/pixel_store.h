// Pixel-store alignment for uploads and read-backs of tightly packed pixel rows, shared by both
// builds of the library.
#pragma once

#include <GL/gl.h>

namespace krel::images {

// Sets the GL pixel-store alignment to 1 (tightly packed rows) for its lifetime and restores
// the previous values afterwards.
struct TightPixelStore {
    TightPixelStore();
    ~TightPixelStore();
    TightPixelStore(const TightPixelStore&) = delete;
    TightPixelStore& operator=(const TightPixelStore&) = delete;
    GLint unpack = 4;
    GLint pack = 4;
};

} // namespace krel::images
