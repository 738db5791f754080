// PNG files of captured frames, written with libpng.
#include "engine/platform/platform.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace krel::plat {
namespace {

// libpng reports errors by longjmp: this function owns no object with a destructor.
bool Encode(FILE* file, int width, int height, const uint8_t* pixels, size_t stride, bool bottomUp,
            const char** why) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return *why = "out of memory", false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return *why = "out of memory", false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return *why = "the file could not be written", false;
    }
    png_init_io(png, file);
    // Frames compress well enough at a low level; the time of a capture matters more.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const int row = bottomUp ? height - 1 - y : y;
        png_write_row(png, const_cast<png_bytep>(pixels + size_t(row) * stride));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(const char* path, int width, int height, const uint8_t* rgb, size_t stride,
              bool bottomUp, std::string& why) {
    if (!path || !*path || width <= 0 || height <= 0 || !rgb || stride < size_t(width) * 3) {
        why = "no image";
        return false;
    }
    // Written beside the target and renamed over it: a reader never sees half a file.
    const std::string temp = std::string(path) + ".part";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        why = std::string("cannot create the file (") + std::strerror(errno) + ")";
        return false;
    }
    const char* reason = "";
    bool ok = Encode(file, width, height, rgb, stride, bottomUp, &reason);
    if (std::fclose(file) != 0 && ok) ok = false, reason = "the file could not be written";
    if (ok && std::rename(temp.c_str(), path) != 0)
        ok = false, reason = "the file could not be renamed into place";
    if (!ok) {
        unlink(temp.c_str());
        why = reason;
    }
    return ok;
}

} // namespace krel::plat
