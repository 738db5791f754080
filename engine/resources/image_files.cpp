// Image files read for textures (steps shared by both builds' krelAddTexture): through DevIL,
// bound at run time, or the engine's own BMP and TGA readers; and the DevIL binding itself.
#include "engine/resources/image_files.h"

#include "engine/frame/frame.h"
#include "engine/platform/platform.h"
#include "engine/resources/image_readers.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace krel::images {
namespace {

// DevIL's published types and constants, as far as the engine uses them.
using ILenum = unsigned int;
using ILboolean = unsigned char;
using ILint = int;
using ILuint = unsigned int;
using ILsizei = size_t;
using ILubyte = unsigned char;
constexpr ILenum IL_TYPE_UNKNOWN = 0x0000;
constexpr ILenum IL_RGB = 0x1907;
constexpr ILenum IL_RGBA = 0x1908;
constexpr ILenum IL_UNSIGNED_BYTE = 0x1401;
constexpr ILenum IL_IMAGE_WIDTH = 0x0DE4;
constexpr ILenum IL_IMAGE_HEIGHT = 0x0DE5;
constexpr ILenum IL_IMAGE_BITS_PER_PIXEL = 0x0DE9;
constexpr ILenum IL_IMAGE_ORIGIN = 0x0DFE;
constexpr ILint IL_ORIGIN_UPPER_LEFT = 0x0602;

struct DevIL {
    void* library = nullptr;
    void (*ilInit)() = nullptr;
    ILboolean (*ilLoad)(ILenum, const char*) = nullptr;
    ILint (*ilGetInteger)(ILenum) = nullptr;
    ILboolean (*ilConvertImage)(ILenum, ILenum) = nullptr;
    void (*ilBindImage)(ILuint) = nullptr;
    ILubyte* (*ilGetData)() = nullptr;
    void (*ilGenImages)(ILsizei, ILuint*) = nullptr;
    void (*ilShutDown)() = nullptr;
    void (*ilDeleteImages)(ILsizei, const ILuint*) = nullptr;
};
DevIL g_il;
const char* g_libraryName = kDevILLibrary;

// Files larger than this are read only this far; the rest counts as missing.
constexpr size_t kMaxFileBytes = size_t(2 * kMaxImageBytes);

constexpr std::array<uint32_t, 13> kSizeTable = {1,   2,   4,   8,    16,   32,  64,
                                                 128, 256, 512, 1024, 2048, 4096};

// The extension of `name`: from its last dot, unless a path separator or drive colon follows.
std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return std::string();
    if (name.find_first_of("\\/:", dot) != std::string::npos) return std::string();
    return name.substr(dot);
}

void FlipRows(uint8_t* pixels, uint32_t width, uint32_t height, unsigned bytesPerPixel) {
    const size_t row = size_t(width) * bytesPerPixel;
    std::vector<uint8_t> tmp(row);
    for (uint32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = pixels + size_t(top) * row;
        uint8_t* b = pixels + size_t(bottom) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

// Reads an image through DevIL into a new DevIL image that keeps the pixels.
bool ReadWithDevIL(const char* fileName, ImageSource& out) {
    if (!DevILBound()) return false;
    ILuint image = 0;
    g_il.ilGenImages(1, &image);
    g_il.ilBindImage(image);
    if (!g_il.ilLoad(IL_TYPE_UNKNOWN, fileName)) {
        g_il.ilDeleteImages(1, &image);
        return false;
    }
    const ILint width = g_il.ilGetInteger(IL_IMAGE_WIDTH);
    const ILint height = g_il.ilGetInteger(IL_IMAGE_HEIGHT);
    const ILint bits = g_il.ilGetInteger(IL_IMAGE_BITS_PER_PIXEL);
    const uint8_t bpp = bits == 32 ? 32 : 24;
    const bool converted = g_il.ilConvertImage(bpp == 32 ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE);
    uint8_t* data = converted ? g_il.ilGetData() : nullptr;
    if (!data || width <= 0 || height <= 0) {
        g_il.ilDeleteImages(1, &image);
        return false;
    }
    // The engine's rows run bottom to top; images stored top down are turned over in place.
    if (g_il.ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_UPPER_LEFT)
        FlipRows(data, uint32_t(width), uint32_t(height), bpp / 8);
    out = ImageSource{data, false, image, uint32_t(width), uint32_t(height), bpp};
    return true;
}

// Reads a .bmp or .tga file with the engine's readers.
bool ReadWithEngine(const std::string& name, const std::string& extension, ImageSource& out) {
    const bool bmp = extension == ".bmp";
    if (!bmp && extension != ".tga") return false;
    const int32_t file = plat::OpenFileExclusive(name.c_str());
    if (file < 0) return false;
    std::vector<uint8_t> bytes;
    const bool read = plat::ReadWholeFile(file, bytes, kMaxFileBytes);
    plat::CloseFile(file);
    if (!read) return false;
    DecodedImage image;
    const bool ok = bmp ? DecodeBMP(bytes.data(), bytes.size(), image)
                        : DecodeTGA(bytes.data(), bytes.size(), image);
    if (!ok) return false;
    out =
        ImageSource{image.pixels.release(), true, 0, image.width, image.height, image.bitsPerPixel};
    return true;
}

} // namespace

bool ReadImageFile(const char* fileName, ImageSource& out) {
    out = ImageSource{};
    if (!fileName) return false;
    const std::string name(fileName, strnlen(fileName, 255));
    if (!plat::FileExists(name.c_str())) return false;
    return HasOption(kDevILOption) ? ReadWithDevIL(fileName, out)
                                   : ReadWithEngine(name, Extension(name), out);
}

void ReleaseImage(ImageSource& s) {
    if (s.engineOwned) std::free(s.pixels);
    if (s.image) DeleteDevILImage(s.image);
    s = ImageSource{};
}

bool IsPowerOfTwo(uint32_t n) {
    return std::find(kSizeTable.begin(), kSizeTable.end(), n) != kSizeTable.end();
}

uint32_t NextPowerOfTwo(uint32_t n) {
    for (size_t i = 1; i < kSizeTable.size(); ++i)
        if (kSizeTable[i] >= n) return kSizeTable[i];
    return kSizeTable.back();
}

bool DevILBound() {
    return g_il.library != nullptr;
}

void DeleteDevILImage(uint32_t image) {
    if (g_il.ilDeleteImages) g_il.ilDeleteImages(1, &image);
}

void UnloadDevIL() {
    if (g_il.ilShutDown) g_il.ilShutDown();
    void* library = g_il.library;
    g_il = DevIL{};
    if (library) plat::FreeLibrary(library);
}

bool LoadDevIL() {
    UnloadDevIL();
    const std::string failure = std::string("Could not load DevIL from ") + kDevILLibrary;
    void* library = plat::LoadLibrary(g_libraryName);
    if (!library) {
        plat::MessageBox(failure.c_str(), "Krel");
        return false;
    }
    DevIL il;
    il.library = library;
    auto bind = [library](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(
            plat::GetProcAddress(library, name));
        return slot != nullptr;
    };
    // A library without every entry point is no use: it is released as if it were missing.
    const bool complete =
        bind(il.ilInit, "ilInit") && bind(il.ilLoad, "ilLoad") &&
        bind(il.ilGetInteger, "ilGetInteger") && bind(il.ilConvertImage, "ilConvertImage") &&
        bind(il.ilBindImage, "ilBindImage") && bind(il.ilGetData, "ilGetData") &&
        bind(il.ilGenImages, "ilGenImages") && bind(il.ilShutDown, "ilShutDown") &&
        bind(il.ilDeleteImages, "ilDeleteImages");
    if (!complete) {
        plat::FreeLibrary(library);
        plat::MessageBox(failure.c_str(), "Krel");
        return false;
    }
    g_il = il;
    g_il.ilInit();
    return true;
}

namespace test {
void SetDevILLibraryName(const char* name) {
    g_libraryName = name ? name : kDevILLibrary;
}
} // namespace test

} // namespace krel::images
