// Image files for texture chunks: the engine's BMP and TGA readers, libpng for PNG, and DevIL
// (linked when the build found it) for every other format it reads.
#include "tools/krelpak/image_sources.h"

#include "engine/resources/image_files.h"
#include "engine/resources/image_readers.h"
#include "engine/resources/packs.h"
#include "tools/krelpak/png_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#ifdef KRELPAK_DEVIL
#include <IL/il.h>
#endif

namespace krelpak {
namespace {

namespace images = krel::images;

// The lambda takes unsigned char because tolower is undefined for the negative values a plain char
// can hold.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

#ifdef KRELPAK_DEVIL
// Reads an image through DevIL from the file's bytes. DevIL allocates what a BMP or TGA header
// declares, so such headers are checked first.
bool DecodeWithDevIL(const std::string& path, const std::vector<uint8_t>& bytes, Image& image,
                     std::string& error) {
    // Sides are compared one by one and then as a 4-byte-per-pixel total, computed in 64 bits so
    // that large sides cannot wrap. When DeclaredSides returns false this check is skipped, and
    // the sides are checked after loading instead.
    uint32_t declaredWidth = 0, declaredHeight = 0;
    if (images::DeclaredSides(bytes.data(), bytes.size(), Lower(path).ends_with(".tga"),
                              declaredWidth, declaredHeight) &&
        (declaredWidth > krel::pack::kMaxTextureSide ||
         declaredHeight > krel::pack::kMaxTextureSide ||
         uint64_t(declaredWidth) * declaredHeight * 4 > images::kMaxImageBytes)) {
        error = "its header declares " + std::to_string(declaredWidth) + " x " +
                std::to_string(declaredHeight) + " pixels, more than krelpak reads";
        return false;
    }
    // A static local is initialised once, so ilInit runs on the first call only.
    static const bool initialised = [] {
        ilInit();
        return true;
    }();
    (void)initialised;
    // DevIL queues its errors and hands them out one at a time. Emptying the queue keeps an error
    // from an earlier file out of this file's message.
    while (ilGetError() != IL_NO_ERROR) {
    }
    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    // Deletes the DevIL image on every return below, including the failures. The pixels must
    // therefore be copied into image before the function ends.
    struct Release {
        ILuint name;
        ~Release() { ilDeleteImages(1, &name); }
    } release{name};
    // The extension only selects the DevIL type; the data comes from the bytes already in memory,
    // not from the file again.
    if (!ilLoadL(ilTypeFromExt(path.c_str()), bytes.data(), ILuint(bytes.size()))) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", ilGetError());
        error = std::string("DevIL cannot read it (DevIL error ") + code + ")";
        return false;
    }
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
    const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
    // Covers the formats whose headers were not checked above. The signs are tested first, since
    // the casts would turn a negative side into a huge one.
    if (width <= 0 || height <= 0 || uint32_t(width) > krel::pack::kMaxTextureSide ||
        uint32_t(height) > krel::pack::kMaxTextureSide ||
        uint64_t(width) * uint64_t(height) * 4 > images::kMaxImageBytes) {
        error = "the image is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels, more than krelpak reads";
        return false;
    }
    // Must be asked before ilConvertImage, which replaces the format and palette this answer
    // depends on.
    const bool alpha =
        images::DevILHasAlpha(ilGetInteger(IL_IMAGE_FORMAT), ilGetInteger(IL_PALETTE_TYPE));
    const size_t channels = alpha ? 4 : 3;
    if (!ilConvertImage(alpha ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE) || !ilGetData()) {
        error = "DevIL could not convert it to 8-bit RGB";
        return false;
    }
    // Rows are packed without padding: 5 pixels of RGB take 15 bytes.
    const size_t row = size_t(width) * channels;
    const uint8_t* data = ilGetData();
    const bool topDown = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_UPPER_LEFT;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.bitsPerPixel = uint8_t(channels * 8);
    image.pixels.resize(row * size_t(height));
    // Texture chunks hold the bottom row first.
    for (size_t y = 0; y < size_t(height); ++y) {
        // For a top-down image of height 4, y = 0 copies source row 3 and y = 3 copies row 0; a
        // bottom-up image is copied in order.
        const size_t from = topDown ? size_t(height) - 1 - y : y;
        std::memcpy(&image.pixels[y * row], data + from * row, row);
    }
    return true;
}
#endif

} // namespace

const char* ImageLibraries() {
#ifdef KRELPAK_DEVIL
    return "BMP and TGA (its own readers), PNG (libpng), every other format DevIL reads";
#else
    return "BMP and TGA (its own readers), PNG (libpng); built without DevIL";
#endif
}

// Chooses the reader by the extension, ignoring case, not by the content. Decoders give their
// reason in why, and the path is put in front of it here.
bool LoadImageFile(const std::string& path, Image& image, std::string& error) {
    const std::string ext = Lower(std::filesystem::path(path).extension().string());
    std::vector<uint8_t> bytes;
    // The size limit is twice the largest decoded image, which leaves room for headers and other
    // overhead while bounding the memory used.
    if (!ReadWholeFile(path, bytes, error, images::kMaxImageBytes * 2)) return false;

    std::string why;
    if (ext == ".png") {
        // A PNG that fails here is final; DevIL is not tried for it.
        if (DecodePNG(bytes.data(), bytes.size(), image, why)) return true;
        error = path + ": " + why;
        return false;
    }
    if (ext == ".bmp" || ext == ".tga") {
        images::DecodedImage decoded;
        const bool bmp = ext == ".bmp";
        if (bmp ? images::DecodeBMP(bytes.data(), bytes.size(), decoded, &why)
                : images::DecodeTGA(bytes.data(), bytes.size(), decoded, &why)) {
            // image is filled only after the decoder succeeds, so a refused file leaves it
            // untouched for the DevIL attempt below.
            image.width = decoded.width;
            image.height = decoded.height;
            image.bitsPerPixel = decoded.bitsPerPixel;
            // Copies width * height * bytes per pixel: 100 x 50 at 24 bits is 15000 bytes. The
            // size_t cast comes first so the product is not computed in a narrower type.
            image.pixels.assign(decoded.pixels.get(),
                                decoded.pixels.get() + size_t(decoded.width) * decoded.height *
                                                           (decoded.bitsPerPixel / 8));
            return true;
        }
        error = path + ": not a readable " + (bmp ? "BMP" : "TGA") + " image: " + why;
#ifdef KRELPAK_DEVIL
        // What the engine's readers refuse (a palette BMP, a grey TGA, ...) DevIL may read.
        std::string devil;
        // If DevIL fails as well, its reason is appended, so the message keeps both.
        if (DecodeWithDevIL(path, bytes, image, devil)) return true;
        error += "; " + devil;
#endif
        return false;
    }
#ifdef KRELPAK_DEVIL
    if (DecodeWithDevIL(path, bytes, image, why)) return true;
    error = path + ": not an image krelpak reads: " + why;
#else
    error = path + ": krelpak reads .bmp, .tga and .png images (it was built without DevIL, "
                   "which reads the other formats)";
#endif
    return false;
}

} // namespace krelpak
