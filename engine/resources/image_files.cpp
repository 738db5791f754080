// Image files read for textures (steps shared by both builds' krelAddTexture): through DevIL,
// bound at run time, or the engine's own BMP and TGA readers; and the DevIL binding itself.
#include "engine/resources/image_files.h"

#include "engine/frame/build.h"
#include "engine/frame/frame.h"
#include "engine/platform/platform.h"
#include "engine/resources/image_readers.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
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

// The driver's largest texture side; 0 without a rendering context.
uint32_t MaxTextureSide() {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side > 0 ? uint32_t(side) : 0;
}

// True when both sides are at least 1, the image, decoded at `bytesPerPixel`, stays within the
// readers' cap, and both sides lie within the driver's largest texture side, unless the build
// lets the mipmap builder scale a larger image down (its cost is the load's estimated peak).
bool SidesFit(uint64_t width, uint64_t height, unsigned bytesPerPixel, bool mipmaps) {
    const uint32_t maxSide = MaxTextureSide();
    if (maxSide == 0) return false; // no rendering context
    const bool scaledDown = mipmaps && ThisBuild().rules.mipmapsScaleLargeImages;
    return width >= 1 && height >= 1 && (scaledDown || (width <= maxSide && height <= maxSide)) &&
           width * height * bytesPerPixel <= kMaxImageBytes;
}

// The one size check of every path, made before anything of the image's size is allocated:
// the sides, the readers' cap, and the estimated peak of the whole load.
bool LoadFits(uint64_t width, uint64_t height, unsigned bytesPerPixel, uint64_t heldBytes,
              bool mipmaps) {
    return SidesFit(width, height, bytesPerPixel, mipmaps) &&
           LoadPeakBytes(uint32_t(width), uint32_t(height), bytesPerPixel, heldBytes, mipmaps,
                         MaxTextureSide()) <= kMaxLoadBytes;
}

bool HasTgaExtension(const std::string& name) {
    std::string ext = Extension(name);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".tga";
}

// Reads an image through DevIL into a new DevIL image that keeps the pixels.
bool ReadWithDevIL(const char* fileName, bool mipmaps, ImageSource& out) {
    if (!DevILBound()) return false;
    // DevIL allocates what a BMP or TGA header declares, however short the file: such headers
    // are checked before DevIL sees them.
    const int32_t file = plat::OpenFileExclusive(fileName);
    if (file >= 0) {
        uint8_t head[32];
        const size_t got = plat::ReadFileAt(file, 0, head, sizeof head);
        plat::CloseFile(file);
        uint32_t w = 0, h = 0;
        if (DeclaredSides(head, got, HasTgaExtension(fileName), w, h) &&
            !SidesFit(w, h, 3, mipmaps))
            return false;
    }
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
    // DevIL's own image stays while it is converted and while the engine scales its data.
    const uint64_t held = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) *
                          uint64_t(std::max((bits + 7) / 8, 1));
    if (width <= 0 || height <= 0 ||
        !LoadFits(uint64_t(width), uint64_t(height), bpp / 8, held, mipmaps)) {
        g_il.ilDeleteImages(1, &image);
        return false;
    }
    const bool converted = g_il.ilConvertImage(bpp == 32 ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE);
    uint8_t* data = converted ? g_il.ilGetData() : nullptr;
    if (!data) {
        g_il.ilDeleteImages(1, &image);
        return false;
    }
    // The engine's rows run bottom to top; images stored top down are turned over in place.
    if (g_il.ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_UPPER_LEFT)
        FlipRows(data, uint32_t(width), uint32_t(height), bpp / 8);
    out = ImageSource{data, false, image, uint32_t(width), uint32_t(height), bpp};
    return true;
}

// Reads a .bmp or .tga file with the engine's readers. The header decides first: the file is
// read only when the image fits, and only as far as the decoder can use it.
bool ReadWithEngine(const std::string& name, const std::string& extension, bool mipmaps,
                    ImageSource& out) {
    const bool bmp = extension == ".bmp";
    if (!bmp && extension != ".tga") return false;
    const int32_t file = plat::OpenFileExclusive(name.c_str());
    if (file < 0) return false;
    uint8_t head[kBMPHeaderBytes];
    const size_t got = plat::ReadFileAt(file, 0, head, sizeof head);
    ImageHeader header;
    const bool known = bmp ? ReadBMPHeader(head, got, header) : ReadTGAHeader(head, got, header);
    const int64_t fileSize = plat::FileSize(file);
    const uint64_t want =
        std::min<uint64_t>(uint64_t(std::max<int64_t>(fileSize, 0)), header.fileBytes);
    std::vector<uint8_t> bytes;
    const bool read =
        known && fileSize >= 0 &&
        LoadFits(header.width, header.height, header.bitsPerPixel / 8, want, mipmaps) &&
        want <= SIZE_MAX && plat::ReadWholeFile(file, bytes, size_t(want));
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

bool ReadImageFile(const char* fileName, bool mipmaps, ImageSource& out) {
    out = ImageSource{};
    if (!fileName) return false;
    const std::string name(fileName, strnlen(fileName, 255));
    if (!plat::FileExists(name.c_str())) return false;
    if (!HasOption(kDevILOption)) return ReadWithEngine(name, Extension(name), mipmaps, out);
    // DevIL opens the whole name: one longer than the name tested above may be another file
    // altogether (a FIFO that would block the load for ever), so it is refused.
    if (fileName[name.size()] != '\0') return false;
    return ReadWithDevIL(name.c_str(), mipmaps, out);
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

uint64_t LoadPeakBytes(uint32_t width, uint32_t height, unsigned bytesPerPixel, uint64_t heldBytes,
                       bool mipmaps, uint32_t maxSide) {
    const uint64_t pixels = uint64_t(width) * height;
    const uint64_t image = pixels * bytesPerPixel;
    // What the mipmap builder may scale a side to: a power of two, at most the driver's side.
    auto mipmapSide = [maxSide](uint32_t side) {
        uint64_t p = 1;
        while (p < side && p < maxSide)
            p <<= 1;
        return p;
    };
    uint64_t work;
    if (mipmaps) {
        // The image, the builder's 16-bit copy of it, its level 0 and that level's 16-bit copy,
        // the smaller levels.
        work = 3 * image + 3 * mipmapSide(width) * mipmapSide(height) * bytesPerPixel;
    } else if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) {
        // The image, the scaler's 16-bit copies of it and of the result, and the result.
        work = 3 * image +
               3 * uint64_t(NextPowerOfTwo(width)) * NextPowerOfTwo(height) * bytesPerPixel;
    } else {
        work = image + pixels * 4; // the image and the driver's copy (RGB may widen to RGBA)
    }
    return std::max(heldBytes + image, work);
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
