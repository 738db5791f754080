// Image files read for textures (steps shared by both builds' krelAddTexture): through DevIL,
// bound at run time, or the engine's own BMP and TGA readers; and the DevIL binding itself.
#include "engine/resources/image_files.h"

#include "engine/frame/build.h"
#include "engine/frame/frame.h"
#include "engine/frame/load_log.h"
#include "engine/platform/platform.h"
#include "engine/resources/image_readers.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace krel::images {
namespace {

using log::CannotBeRead;
using log::Damaged;
using log::kNoFileName;
using log::kOutOfMemory;
using log::NotFound;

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
constexpr ILenum IL_IMAGE_FORMAT = 0x0DEA;
constexpr ILenum IL_PALETTE_TYPE = 0x0DEC;
constexpr ILenum IL_IMAGE_ORIGIN = 0x0DFE;
constexpr ILint IL_ORIGIN_UPPER_LEFT = 0x0602;
constexpr ILenum IL_NO_ERROR = 0x0000;
constexpr ILenum IL_OUT_OF_MEMORY = 0x0502;
constexpr ILenum IL_FORMAT_NOT_SUPPORTED = 0x0503;
constexpr ILenum IL_COULD_NOT_OPEN_FILE = 0x050A;
constexpr ILenum IL_INVALID_EXTENSION = 0x050B;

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
    // Not needed to read images: only asked for the reason of a failed load when present.
    ILenum (*ilGetError)() = nullptr;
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

// Refuses with `reason`.
bool Refuse(std::string& why, std::string reason) {
    why = std::move(reason);
    return false;
}

// True when both sides are at least 1, the image, decoded at `bytesPerPixel`, stays within the
// readers' cap, and both sides lie within the driver's largest texture side, unless the build
// lets the mipmap builder scale a larger image down (its cost is the load's estimated peak);
// otherwise false with the reason.
bool SidesFit(uint64_t width, uint64_t height, unsigned bytesPerPixel, bool mipmaps,
              std::string& why) {
    const uint32_t maxSide = MaxTextureSide();
    if (maxSide == 0) return Refuse(why, log::kNoContext);
    const bool scaledDown = mipmaps && ThisBuild().rules.mipmapsScaleLargeImages;
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width < 1 || height < 1) return Refuse(why, Damaged("size " + size));
    if (!scaledDown && (width > maxSide || height > maxSide))
        return Refuse(why, "unsupported size (" + size + "; the driver's largest texture side is " +
                               std::to_string(maxSide) + ")");
    if (width * height * bytesPerPixel > kMaxImageBytes)
        return Refuse(why, OverImageBudget(width, height));
    return true;
}

// The one size check of every path, made before anything of the image's size is allocated:
// the sides, the readers' cap, and the estimated peak of the whole load.
bool LoadFits(uint64_t width, uint64_t height, unsigned bytesPerPixel, uint64_t heldBytes,
              bool mipmaps, std::string& why) {
    if (!SidesFit(width, height, bytesPerPixel, mipmaps, why)) return false;
    const uint64_t peak = LoadPeakBytes(uint32_t(width), uint32_t(height), bytesPerPixel, heldBytes,
                                        mipmaps, MaxTextureSide());
    if (peak <= kMaxLoadBytes) return true;
    return Refuse(why, "over the memory budget (" + std::to_string(width) + " x " +
                           std::to_string(height) + (mipmaps ? " with mipmaps" : "") +
                           " needs about " + std::to_string((peak + (1 << 20) - 1) >> 20) +
                           " MiB; a load may use " + std::to_string(kMaxLoadBytes >> 20) + " MiB)");
}

// Extensions of formats that DevIL reads and the engine's own readers do not.
bool DevILExtension(std::string ext) {
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    static constexpr const char* kKnown[] = {
        ".png", ".jpg", ".jpeg", ".jpe", ".gif", ".pcx", ".psd", ".dds", ".tif",  ".tiff",
        ".ico", ".cur", ".pbm",  ".pgm", ".ppm", ".pnm", ".sgi", ".rgb", ".rgba", ".bw",
        ".lbm", ".iff", ".hdr",  ".mng", ".jng", ".pic", ".pix", ".wal", ".xpm",  ".psp",
        ".dcx", ".jp2", ".exr",  ".blp", ".dpx", ".vtf", ".ktx"};
    for (const char* known : kKnown)
        if (ext == known) return true;
    return false;
}

// Why the engine's own readers refuse a file by its extension.
std::string ExtensionRefused(const std::string& ext) {
    std::string lower = ext;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string quoted = "\"" + ext + "\"";
    if (lower == ".bmp" || lower == ".tga")
        return "unsupported format (extension " + quoted +
               ": without optDevIL only \".bmp\" and \".tga\" in lower case are read)";
    if (DevILExtension(ext))
        return "format needs optDevIL (" + quoted +
               "; without it only \".bmp\" and \".tga\" are read)";
    return "unsupported format (" + (ext.empty() ? std::string("no extension") : quoted) +
           "; without optDevIL only \".bmp\" and \".tga\" are read)";
}

// Empties DevIL's stack of errors (a load that succeeds may leave some behind).
void DrainDevILErrors() {
    if (!g_il.ilGetError) return;
    for (int i = 0; i < 64 && g_il.ilGetError() != IL_NO_ERROR; ++i) {
    }
}

// The reason DevIL gives for its last failed load.
std::string DevILFailure() {
    const ILenum error = g_il.ilGetError ? g_il.ilGetError() : IL_NO_ERROR;
    DrainDevILErrors();
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", error);
    switch (error) {
    case IL_NO_ERROR:
        return "DevIL could not read it";
    case IL_OUT_OF_MEMORY:
        return kOutOfMemory;
    case IL_FORMAT_NOT_SUPPORTED:
    case IL_INVALID_EXTENSION:
        return std::string("unsupported format (DevIL error ") + code + ")";
    case IL_COULD_NOT_OPEN_FILE:
        return CannotBeRead(std::string("DevIL error ") + code);
    default:
        return Damaged(std::string("DevIL error ") + code);
    }
}

// True when the bound DevIL image carries alpha.
bool DevILImageHasAlpha() {
    return DevILHasAlpha(g_il.ilGetInteger(IL_IMAGE_FORMAT), g_il.ilGetInteger(IL_PALETTE_TYPE));
}

bool HasTgaExtension(const std::string& name) {
    std::string ext = Extension(name);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".tga";
}

// Reads an image through DevIL into a new DevIL image that keeps the pixels.
bool ReadWithDevIL(const char* fileName, bool mipmaps, ImageSource& out, std::string& why) {
    if (!DevILBound()) return Refuse(why, "DevIL is not loaded (krelClearTextures released it)");
    // DevIL allocates what a BMP or TGA header declares, however short the file: such headers
    // are checked before DevIL sees them.
    const int32_t file = plat::OpenFileExclusive(fileName);
    if (file >= 0) {
        uint8_t head[32];
        const size_t got = plat::ReadFileAt(file, 0, head, sizeof head);
        plat::CloseFile(file);
        uint32_t w = 0, h = 0;
        if (DeclaredSides(head, got, HasTgaExtension(fileName), w, h) &&
            !SidesFit(w, h, 3, mipmaps, why))
            return false;
    }
    DrainDevILErrors();
    ILuint image = 0;
    g_il.ilGenImages(1, &image);
    g_il.ilBindImage(image);
    if (!g_il.ilLoad(IL_TYPE_UNKNOWN, fileName)) {
        why = DevILFailure();
        g_il.ilDeleteImages(1, &image);
        return false;
    }
    const ILint width = g_il.ilGetInteger(IL_IMAGE_WIDTH);
    const ILint height = g_il.ilGetInteger(IL_IMAGE_HEIGHT);
    const ILint bits = g_il.ilGetInteger(IL_IMAGE_BITS_PER_PIXEL);
    // Images with alpha of any depth (a palette with transparent entries, grey and alpha, 16
    // bits per channel) become RGBA, so that their transparency is kept.
    const uint8_t bpp = bits == 32 || DevILImageHasAlpha() ? 32 : 24;
    // DevIL's own image stays while it is converted and while the engine scales its data.
    const uint64_t held = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) *
                          uint64_t(std::max((bits + 7) / 8, 1));
    if (!LoadFits(uint64_t(std::max(width, 0)), uint64_t(std::max(height, 0)), bpp / 8, held,
                  mipmaps, why)) {
        g_il.ilDeleteImages(1, &image);
        return false;
    }
    const bool converted = g_il.ilConvertImage(bpp == 32 ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE);
    uint8_t* data = converted ? g_il.ilGetData() : nullptr;
    if (!data) {
        why = std::string(kOutOfMemory) + " (DevIL could not convert it to 8-bit RGB" +
              (bpp == 32 ? "A)" : ")");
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
                    ImageSource& out, std::string& why) {
    const bool bmp = extension == ".bmp";
    if (!bmp && extension != ".tga") return Refuse(why, ExtensionRefused(extension));
    const int32_t file = plat::OpenFileExclusive(name.c_str(), &why);
    if (file < 0) return Refuse(why, CannotBeRead(why));
    uint8_t head[kBMPHeaderBytes];
    const size_t got = plat::ReadFileAt(file, 0, head, sizeof head);
    ImageHeader header;
    const bool known =
        bmp ? ReadBMPHeader(head, got, header, &why) : ReadTGAHeader(head, got, header, &why);
    const int64_t fileSize = plat::FileSize(file);
    const uint64_t want =
        std::min<uint64_t>(uint64_t(std::max<int64_t>(fileSize, 0)), header.fileBytes);
    std::vector<uint8_t> bytes;
    bool read =
        known && LoadFits(header.width, header.height, header.bitsPerPixel / 8, want, mipmaps, why);
    if (read &&
        (fileSize < 0 || want > SIZE_MAX || !plat::ReadWholeFile(file, bytes, size_t(want))))
        read = Refuse(why, CannotBeRead("read error"));
    plat::CloseFile(file);
    if (!read) return false;
    DecodedImage image;
    const bool ok = bmp ? DecodeBMP(bytes.data(), bytes.size(), image, &why)
                        : DecodeTGA(bytes.data(), bytes.size(), image, &why);
    if (!ok) return false;
    out =
        ImageSource{image.pixels.release(), true, 0, image.width, image.height, image.bitsPerPixel};
    return true;
}

} // namespace

bool ReadImageFile(const char* fileName, bool mipmaps, ImageSource& out, std::string& why) {
    out = ImageSource{};
    if (!fileName) return Refuse(why, kNoFileName);
    const std::string name(fileName, strnlen(fileName, 255));
    if (!plat::FileExists(name.c_str())) return Refuse(why, NotFound(name.c_str()));
    if (!HasOption(kDevILOption)) return ReadWithEngine(name, Extension(name), mipmaps, out, why);
    // DevIL opens the whole name: one longer than the name tested above may be another file
    // altogether (a FIFO that would block the load for ever), so it is refused.
    if (fileName[name.size()] != '\0')
        return Refuse(why, CannotBeRead("with optDevIL a name may have at most 255 characters"));
    return ReadWithDevIL(name.c_str(), mipmaps, out, why);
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
    bind(il.ilGetError, "ilGetError"); // optional: only for the reasons of failed loads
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
