// The texture table: records, GL texture objects, binding, and the format rules shared by every
// way of creating a texture.
//
// Creating a texture from pixels decoded on the CPU (pack chunks, fonts): call
// AddRgbaTexture below, or krelAddDirectTexture(pixels, w * h * 4, w, h, 32, filter, mode,
// tcqNone, alpha) which it wraps. The pixels are copied into GL; the caller keeps its buffer.
// Compressed blocks for the driver go through krelAddDirectTexture with their Compression and
// byte count; it returns nil when the driver cannot take them (the caller decodes them first).
#pragma once

#include "engine/resources/pixel_store.h"
#include "kestrel.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace krel::textures {

// A texture from tightly packed RGBA rows (bottom row first), not kept after the call.
inline PTexture AddRgbaTexture(const void* rgba, uint32_t width, uint32_t height,
                               TTextureFilter filter, TTextureMode mode, bool alpha) {
    return krelAddDirectTexture(rgba, width * height * 4, width, height, 32, filter, mode, tcqNone,
                                alpha ? 1 : 0);
}

// True when `texture` is a record of the table. A record that still points at a deleted texture
// draws as if its pointer were nil; the engine reads no texture that is not live.
bool Live(const TTexture* texture);

// The engine's own binding of a texture for drawing: the state changes of krelApplyTexture /
// krelUnApplyTexture made through the GL state shadow, so calls that change nothing are skipped.
// Apply does nothing for nil or a texture that is not live.
void Apply(PTexture texture);
void UnApply();

// The texture table in its current order (creation order until the first deletion).
const std::vector<PTexture>& Table();

// Appends a new zero-filled record to the table with the given fields, generates its GL
// texture object, binds it to GL_TEXTURE_2D and applies the filter rule. Nil when memory runs
// out (nothing is created then).
PTexture CreateRecord(uint32_t width, uint32_t height, bool alpha, TTextureFilter filter,
                      TTextureMode mode, uint32_t ilImage);
// Removes a record made by CreateRecord again (its GL object too); for a creator whose upload
// failed half-way.
void DiscardRecord(PTexture texture);
// Stores a texture's pixel copy; `engineOwned` says whether the engine frees it (FreePixels)
// or it is the data of the texture's DevIL image.
void SetPixels(PTexture texture, void* pixels, bool engineOwned);
// True when the texture's Pixels is a buffer of the engine (false for DevIL data and nil).
bool PixelsOwnedByEngine(PTexture texture);

// The engine's pixel buffers: zero-filled; nil when the size is 0 or cannot be allocated.
void* AllocPixels(size_t bytes);
void FreePixels(void* pixels);

// Format rules. The compressed internal format of an S3TC quality, 0 for tcqNone and values
// above tcqRGBA_DXT5.
GLenum CompressedFormat(TTextureCompressionQuality compression);
// Bytes of S3TC blocks for a width x height image of that quality (0 for tcqNone / unknown).
uint64_t CompressedSize(TTextureCompressionQuality compression, uint32_t width, uint32_t height);
// Components and pixel format of the plain format rule (24 -> RGB, anything else -> RGBA).
GLint PlainComponents(uint8_t bitsPerPixel);
GLenum PlainFormat(uint8_t bitsPerPixel);

// Pixel-store alignment 1 for the lifetime of a scope (uploads of tightly packed rows).
using images::TightPixelStore;

} // namespace krel::textures
