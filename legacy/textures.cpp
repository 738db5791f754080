// The legacy build's texture table: every texture is read from an image file (as the current
// build reads one) and uploaded with all mipmap levels; the pixels stay in the record.
#include "legacy/textures.h"

#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/frame/load_log.h"
#include "engine/platform/platform.h"
#include "engine/resources/image_files.h"
#include "engine/resources/pixel_store.h"
#include "engine/resources/texture_binding.h"
#include "legacy/lists.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <string>

namespace krel::legacy::textures {
namespace {

RecordList<TTexture> g_table;

static_assert(tmReplace == 3); // the modes the binding knows

// Frees what the engine owns of a texture besides its record: its pixels when they are an
// engine buffer (DevIL's data goes with its image).
void DisposeTexture(void* record) {
    const auto* t = static_cast<PTexture>(record);
    if (t->ILImage == 0) std::free(t->Pixels);
}

void DeleteGLTexture(PTexture t) {
    if (!plat::HasGLContext()) return; // released with its context already
    const GLuint name = t->GLTexture;
    glDeleteTextures(1, &name);
    gl::TextureDeleted(name);
}

} // namespace

bool Live(const TTexture* texture) {
    return texture && g_table.Contains(texture);
}

void Apply(PTexture texture) {
    // The alpha test is not touched: the legacy context keeps it on with a function that passes
    // every fragment.
    if (Live(texture)) binding::Apply(texture->GLTexture, texture->Alpha, false, texture->Mode);
}

void UnApply() {
    gl::Disable(gl::Cap::Blend);
    gl::Disable(gl::Cap::Texture2D);
}

size_t TextureCount() {
    return g_table.Size();
}

} // namespace krel::legacy::textures

using namespace krel;
using namespace krel::legacy;
using namespace krel::legacy::textures;

extern "C" {

KREL_API PTexture krelAddTexture(const char* FileName, uint32_t Linear, uint32_t Alpha,
                                 TTextureMode Mode) {
    auto fail = [FileName](const std::string& why) {
        log::LoadFailed("krelAddTexture", {FileName}, why);
        return nullptr;
    };
    // Uploads need the rendering context.
    if (!plat::HasGLContext()) return fail(log::kNoContext);
    images::ImageSource src;
    std::string why;
    if (!images::ReadImageFile(FileName, true, src, why)) return fail(why);
    PTexture t = g_table.Add();
    if (!t) {
        images::ReleaseImage(src);
        return fail(log::kOutOfMemory);
    }
    t->Pixels = src.pixels;
    t->Width = src.width;
    t->Height = src.height;
    t->Alpha = Alpha != 0 ? 1 : 0;
    t->Mode = Mode;
    t->ILImage = src.image;

    GLuint name = 0;
    glGenTextures(1, &name);
    t->GLTexture = name;
    gl::BindTexture(name);
    gl::TexEnvMode(GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    Linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    // The mipmap builder scales the image itself; the record keeps the image's sizes.
    const bool rgb = src.bitsPerPixel == 24;
    images::TightPixelStore store;
    gluBuild2DMipmaps(GL_TEXTURE_2D, rgb ? 3 : GL_RGBA, GLint(src.width), GLint(src.height),
                      rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, src.pixels);
    return t;
}

KREL_API void krelApplyTexture(PTexture Texture) {
    if (!plat::HasGLContext()) return;
    // Called by the application: every call is issued, and the shadow no longer knows the state.
    gl::Forget();
    if (Live(Texture))
        binding::ApplyDirect(Texture->GLTexture, Texture->Alpha, false, Texture->Mode);
}

KREL_API void krelUnApplyTexture(void) {
    if (!plat::HasGLContext()) return;
    gl::Forget();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

KREL_API void krelDeleteTexture(PTexture Texture) {
    if (!g_table.Remove(Texture)) return; // not a texture of the table (nil included)
    DeleteGLTexture(Texture);
    // Deleting the DevIL image also releases the pixels that are its data.
    if (Texture->ILImage != 0) images::DeleteDevILImage(Texture->ILImage);
    lifetime::RetireRecord(Texture, DisposeTexture);
}

KREL_API void krelClearTextures(void) {
    if (g_table.Size() == 0) return;
    for (size_t i = 0; i < g_table.Size(); ++i)
        DeleteGLTexture(g_table[i]);
    // Shutting DevIL down releases all its images at once.
    if (HasOption(images::kDevILOption)) images::UnloadDevIL();
    g_table.Clear(DisposeTexture);
}

} // extern "C"
