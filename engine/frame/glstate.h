// A shadow of the OpenGL state that the engine's own drawing changes. Drawing code sets state
// through these calls; a call that would not change GL's state is not made, so a frame of many
// sprites does not toggle the driver's state (and make it re-validate) between them.
//
// The shadow assumes nothing after Forget(): the frame calls it at the start of every frame and
// of every krelRender, and after any application code returns (callbacks, user-object
// procedures), since the application may change GL state behind the engine's back. Code that
// changes one of these states with a direct GL call must call Forget() (or the matching setter)
// afterwards. An exported function that the application may call from its own code (where the
// shadow can be stale) and that sets state through the shadow calls Forget() first.
//
// Deferred changes: DisableLater and ShadeModelLater record the state that holds from there on
// without issuing the call; the next setter of that state replaces it, and Settle() issues
// whatever is still deferred. A drawing routine that leaves "blending off" for what follows can
// so skip the disable when the next sprite enables blending again. Whoever hands control to
// code that does not go through these deferred setters (other drawing modules, application
// callbacks), or draws with a state it did not set itself, calls Settle() first.
//
// Only Color() may be called between glBegin and glEnd.
#pragma once

#include <cstdint>

namespace krel::gl {

// Server-side switches the engine's drawing toggles.
enum class Cap : uint8_t { Texture2D, Blend, AlphaTest, LineSmooth, Count };

// Issues the deferred changes, then assumes nothing about GL's state: every next setter issues
// its call.
void Forget();
// Issues the deferred changes.
void Settle();

void Enable(Cap cap);
void Disable(Cap cap);
// The switch is off from here on; glDisable is deferred (see above).
void DisableLater(Cap cap);
// glBindTexture(GL_TEXTURE_2D, name).
void BindTexture(uint32_t name);
// Call after a direct glBindTexture(GL_TEXTURE_2D, name) (texture creation binds its new name).
void TextureBound(uint32_t name);
// GL unbinds a deleted texture name; call after glDeleteTextures for each deleted name.
void TextureDeleted(uint32_t name);
// glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode).
void TexEnvMode(int32_t mode);
void BlendFunc(uint32_t source, uint32_t destination);
void AlphaFunc(uint32_t function, float reference);
// glColor4f; allowed between glBegin and glEnd.
void Color(float r, float g, float b, float a);
void ShadeModel(uint32_t mode);
// The shade model is `mode` from here on; glShadeModel is deferred (see above).
void ShadeModelLater(uint32_t mode);
void LineWidth(float width);

} // namespace krel::gl
