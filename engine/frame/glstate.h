// A shadow of the OpenGL state that the engine's own drawing changes. Drawing code sets state
// through these calls; a call that would not change GL's state is not made, so a frame of many
// sprites does not toggle the driver's state (and make it re-validate) between them.
//
// The shadow assumes nothing after Forget(): the frame calls it at the start of every frame and
// of every krelRender, and after any application code returns (callbacks, user-object
// procedures), since the application may change GL state behind the engine's back. Code that
// changes one of these states with a direct GL call must call Forget() (or the matching setter)
// afterwards.
//
// Only Color() may be called between glBegin and glEnd.
#pragma once

#include <cstdint>

namespace krel::gl {

// Server-side switches the engine's drawing toggles.
enum class Cap : uint8_t { Texture2D, Blend, AlphaTest, LineSmooth, Count };

// Assume nothing about GL's state: every next setter issues its call.
void Forget();

void Enable(Cap cap);
void Disable(Cap cap);
// glBindTexture(GL_TEXTURE_2D, name).
void BindTexture(uint32_t name);
// GL unbinds a deleted texture name; call after glDeleteTextures for each deleted name.
void TextureDeleted(uint32_t name);
// glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode).
void TexEnvMode(int32_t mode);
void BlendFunc(uint32_t source, uint32_t destination);
void AlphaFunc(uint32_t function, float reference);
// glColor4f; allowed between glBegin and glEnd.
void Color(float r, float g, float b, float a);
void ShadeModel(uint32_t mode);
void LineWidth(float width);

} // namespace krel::gl
