// The texture table: one record per GL texture object, kept in a table the engine owns.
#include "engine/resources/textures.h"

#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/frame/lifetime.h"
#include "engine/frame/live_list.h"
#include "engine/resources/image_files.h"
#include "engine/resources/texture_binding.h"

#include <GL/glext.h>

#include <array>
#include <cstdlib>
#include <new>

namespace krel::textures {
namespace {

// The record handed out, followed by what only the engine needs to know about it (a record of
// lifetime::NewRecord). The public record comes first, so a PTexture converts back to its
// block.
struct TextureBlock {
    TTexture texture;
    bool enginePixels; // Pixels is an engine buffer (else DevIL data or nil)
};
static_assert(offsetof(TextureBlock, texture) == 0);

LiveList<TTexture> g_table;

TextureBlock* BlockOf(PTexture texture) {
    return reinterpret_cast<TextureBlock*>(texture);
}

constexpr size_t kFilterCount = 4;
struct FilterPair {
    GLint mag;
    GLint min;
};
constexpr std::array<FilterPair, kFilterCount> kFilters = {{
    {GL_LINEAR, GL_LINEAR},                  // tfLinear
    {GL_NEAREST, GL_NEAREST},                // tfNearest
    {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},   // tfMMLinear
    {GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST}, // tfMMNearest
}};
static_assert(kFilters.size() == tfMMNearest + 1);

static_assert(tmReplace == 3); // the modes the binding knows

constexpr std::array<GLenum, 5> kCompressed = {
    0, // tcqNone
    GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
    GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
static_assert(kCompressed.size() == tcqRGBA_DXT5 + 1);

// Frees the engine's share of a record (its pixel buffer; the block goes with the record).
void FreeOwnPixels(void* record) {
    auto* texture = static_cast<PTexture>(record);
    if (texture->Pixels && BlockOf(texture)->enginePixels) FreePixels(texture->Pixels);
}

// Deletes the GL object of a record of the table.
void DeleteGLObject(PTexture texture) {
    const GLuint name = texture->GLTexture;
    glDeleteTextures(1, &name);
    gl::TextureDeleted(name);
}

} // namespace

const std::vector<PTexture>& Table() {
    return g_table.Items();
}

void* AllocPixels(size_t bytes) {
    return bytes ? std::calloc(bytes, 1) : nullptr;
}

void FreePixels(void* pixels) {
    std::free(pixels);
}

GLenum CompressedFormat(TTextureCompressionQuality compression) {
    return compression < kCompressed.size() ? kCompressed[compression] : 0;
}

uint64_t CompressedSize(TTextureCompressionQuality compression, uint32_t width, uint32_t height) {
    if (CompressedFormat(compression) == 0) return 0;
    const uint64_t blockBytes =
        (compression == tcqRGB_DXT1 || compression == tcqRGBA_DXT1) ? 8 : 16;
    return ((uint64_t(width) + 3) / 4) * ((uint64_t(height) + 3) / 4) * blockBytes;
}

GLint PlainComponents(uint8_t bitsPerPixel) {
    return bitsPerPixel == 24 ? 3 : 4;
}

GLenum PlainFormat(uint8_t bitsPerPixel) {
    return bitsPerPixel == 24 ? GL_RGB : GL_RGBA;
}

PTexture CreateRecord(uint32_t width, uint32_t height, bool alpha, TTextureFilter filter,
                      TTextureMode mode, uint32_t ilImage) {
    // Room for the new entry first, so that appending cannot fail after the block exists. The
    // table grows geometrically: creating many textures stays linear.
    try {
        g_table.Reserve();
    } catch (...) {
        return nullptr;
    }
    auto* block = static_cast<TextureBlock*>(
        lifetime::NewRecord(sizeof(TextureBlock), lifetime::kTextureRecord));
    if (!block) return nullptr;
    PTexture t = &block->texture;
    g_table.Append(t);
    t->Width = width;
    t->Height = height;
    t->Alpha = alpha ? 1 : 0;
    t->Filter = filter;
    t->Mode = mode;
    t->ILImage = ilImage;

    GLuint name = 0;
    glGenTextures(1, &name);
    t->GLTexture = name;
    // Issued whatever the shadow holds: creation may run inside application code, where the
    // shadow can be stale.
    glBindTexture(GL_TEXTURE_2D, name);
    gl::TextureBound(name);
    // A filter outside the table sets nothing: OpenGL's defaults stay.
    if (filter < kFilters.size()) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, kFilters[filter].mag);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kFilters[filter].min);
    }
    return t;
}

void DiscardRecord(PTexture texture) {
    if (!g_table.Remove(texture)) return;
    DeleteGLObject(texture);
    FreeOwnPixels(texture);
    lifetime::FreeRecord(texture);
}

bool Live(const TTexture* texture) {
    return g_table.Contains(texture);
}

void SetPixels(PTexture texture, void* pixels, bool engineOwned) {
    texture->Pixels = pixels;
    BlockOf(texture)->enginePixels = pixels && engineOwned;
}

bool PixelsOwnedByEngine(PTexture texture) {
    return texture->Pixels && BlockOf(texture)->enginePixels;
}

void Apply(PTexture texture) {
    if (Live(texture))
        binding::Apply(texture->GLTexture, texture->Alpha, texture->Alpha, texture->Mode);
}

void UnApply() {
    gl::Disable(gl::Cap::AlphaTest);
    gl::Disable(gl::Cap::Blend);
    gl::Disable(gl::Cap::Texture2D);
}

} // namespace krel::textures

using namespace krel;
using namespace krel::textures;

extern "C" {

KREL_API PTexture krelAddDirectTexture(const void* Pixels, uint32_t Size, uint32_t Width,
                                       uint32_t Height, uint8_t BitsPerPixel, TTextureFilter Filter,
                                       TTextureMode Mode, TTextureCompressionQuality Compression,
                                       uint8_t Alpha) {
    if (!HasRenderingContext()) return nullptr;
    const bool driverS3TC = Frame().textureCompression && Frame().s3tc &&
                            CompressionEntries().compressedTexImage2D != nullptr;
    if (Compression != tcqNone) {
        // Blocks are never read as raw pixels: without driver support, for an unknown kind or
        // with fewer bytes than the image needs, nothing is created.
        if (!driverS3TC || CompressedFormat(Compression) == 0) return nullptr;
        if (!Pixels || Size < CompressedSize(Compression, Width, Height)) return nullptr;
    }

    PTexture t = CreateRecord(Width, Height, Alpha != 0, Filter, Mode, 0);
    if (!t) return nullptr;
    TightPixelStore store;
    if (Compression != tcqNone) {
        auto upload = reinterpret_cast<PFNGLCOMPRESSEDTEXIMAGE2DARBPROC>(
            CompressionEntries().compressedTexImage2D);
        // The driver takes exactly the blocks of the image; bytes beyond them are not part of it.
        upload(GL_TEXTURE_2D, 0, CompressedFormat(Compression), GLsizei(Width), GLsizei(Height), 0,
               GLsizei(CompressedSize(Compression, Width, Height)), Pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, PlainComponents(BitsPerPixel), GLsizei(Width),
                     GLsizei(Height), 0, PlainFormat(BitsPerPixel), GL_UNSIGNED_BYTE, Pixels);
    }
    t->BitsPerPixel = BitsPerPixel;
    return t;
}

KREL_API void krelApplyTexture(PTexture Texture) {
    if (!HasRenderingContext()) return;
    // Called by the application: every call is issued, and the shadow no longer knows the state.
    gl::Forget();
    if (Live(Texture))
        binding::ApplyDirect(Texture->GLTexture, Texture->Alpha, Texture->Alpha, Texture->Mode);
}

KREL_API void krelUnApplyTexture(void) {
    if (!HasRenderingContext()) return;
    gl::Forget();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

KREL_API void krelDeleteTexture(PTexture Texture) {
    if (!g_table.Remove(Texture)) return; // not a texture of the table (nil included)
    DeleteGLObject(Texture);
    // Deleting the DevIL image also releases a Pixels buffer that is its data.
    if (HasOption(optDevIL) && Texture->ILImage != 0) images::DeleteDevILImage(Texture->ILImage);
    lifetime::RetireRecord(Texture, FreeOwnPixels);
}

KREL_API void krelClearTextures(void) {
    if (g_table.Empty()) return;
    const std::vector<PTexture> table = g_table.TakeAll();
    for (PTexture t : table)
        DeleteGLObject(t);
    // Shutting DevIL down releases all its images at once.
    if (HasOption(optDevIL)) images::UnloadDevIL();
    for (PTexture t : table)
        lifetime::RetireRecord(t, FreeOwnPixels);
}

} // extern "C"
