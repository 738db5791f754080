// krelAddTexture: an image file read as both builds read it, uploaded with optional mipmaps,
// power-of-two scaling and driver-side S3TC compression.
#include "engine/frame/frame.h"
#include "engine/frame/load_log.h"
#include "engine/resources/image_files.h"
#include "engine/resources/textures.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <string>

namespace krel::images {
namespace {

// Replaces the source's pixels by a copy scaled to w x h; false when memory runs out.
bool Scale(ImageSource& s, uint32_t w, uint32_t h) {
    const GLenum format = textures::PlainFormat(s.bitsPerPixel);
    auto* scaled = static_cast<uint8_t*>(
        textures::AllocPixels(size_t(w) * h * (s.bitsPerPixel == 24 ? 3 : 4)));
    if (!scaled) return false;
    gluScaleImage(format, GLint(s.width), GLint(s.height), GL_UNSIGNED_BYTE, s.pixels, GLint(w),
                  GLint(h), GL_UNSIGNED_BYTE, scaled);
    // DevIL data stays with its image until the image is deleted.
    if (s.engineOwned) textures::FreePixels(s.pixels);
    s.pixels = scaled;
    s.engineOwned = true;
    s.width = w;
    s.height = h;
    return true;
}

} // namespace
} // namespace krel::images

using namespace krel;
using namespace krel::images;

extern "C" {

KREL_API PTexture krelAddTexture(const char* FileName, TTextureFilter Filter, TTextureMode Mode,
                                 TTextureCompressionQuality Compression, uint8_t Alpha,
                                 uint8_t FreePixels, uint8_t MipMaps) {
    auto fail = [FileName](const std::string& why) {
        log::LoadFailed("krelAddTexture", {FileName}, why);
        return nullptr;
    };
    if (!HasRenderingContext()) return fail(log::kNoContext);
    ImageSource src;
    std::string why;
    if (!ReadImageFile(FileName, MipMaps != 0, src, why)) return fail(why);
    const bool devIL = HasOption(optDevIL);

    PTexture t = textures::CreateRecord(src.width, src.height, Alpha != 0, Filter, Mode, src.image);
    if (!t) {
        ReleaseImage(src);
        return fail(log::kOutOfMemory);
    }
    const GLenum format = textures::PlainFormat(src.bitsPerPixel);
    const GLenum compressed = textures::CompressedFormat(Compression);
    textures::TightPixelStore store;
    if (MipMaps) {
        // The mipmap builder scales the image itself; the record keeps the image's sizes.
        const GLint internal = (compressed && Frame().s3tc)
                                   ? GLint(compressed)
                                   : textures::PlainComponents(src.bitsPerPixel);
        gluBuild2DMipmaps(GL_TEXTURE_2D, internal, GLint(src.width), GLint(src.height), format,
                          GL_UNSIGNED_BYTE, src.pixels);
    } else {
        if (!IsPowerOfTwo(src.width) || !IsPowerOfTwo(src.height)) {
            if (!Scale(src, NextPowerOfTwo(src.width), NextPowerOfTwo(src.height))) {
                textures::DiscardRecord(t);
                ReleaseImage(src);
                return fail(log::kOutOfMemory);
            }
            t->Width = src.width;
            t->Height = src.height;
        }
        // With driver compression the driver compresses while it uploads.
        const GLint internal = (compressed && Frame().textureCompression && Frame().s3tc)
                                   ? GLint(compressed)
                                   : textures::PlainComponents(src.bitsPerPixel);
        glTexImage2D(GL_TEXTURE_2D, 0, internal, GLsizei(src.width), GLsizei(src.height), 0, format,
                     GL_UNSIGNED_BYTE, src.pixels);
    }

    textures::SetPixels(t, src.pixels, src.engineOwned);
    if (FreePixels && t->Pixels) {
        if (devIL && t->ILImage) {
            DeleteDevILImage(t->ILImage);
            t->ILImage = 0;
        }
        if (src.engineOwned) textures::FreePixels(src.pixels);
        textures::SetPixels(t, nullptr, false);
    }
    t->BitsPerPixel = src.bitsPerPixel;
    return t;
}

} // extern "C"
