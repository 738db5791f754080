// The legacy build's texture table: textures read from image files with all mipmap levels.
#pragma once

#include "kestrel_legacy.h"

#include <cstddef>

namespace krel::legacy::textures {

// True when `texture` is a texture of the table. A record that still points at a deleted texture
// draws as if its pointer were nil; the engine reads no texture that is not live.
bool Live(const TTexture* texture);
// The engine's own binding of a texture for drawing (through the GL state shadow): texturing
// on, the texture bound, blending on when it has alpha, its environment mode. Nothing for nil
// or a texture that is not live.
void Apply(PTexture texture);
// Blending and texturing off.
void UnApply();

// Number of textures in the table.
size_t TextureCount();

} // namespace krel::legacy::textures
