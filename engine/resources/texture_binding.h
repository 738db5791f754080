// Switching a texture on for drawing, shared by both builds of the library: the environment
// modes by TTextureMode, through the GL state shadow for the engine's own drawing and directly
// for the application.
#pragma once

#include <cstdint>

namespace krel::binding {

// Texturing on, `glTexture` bound, blending (`blend`) and the alpha test (`alphaTest`) switched
// on when asked, and the environment mode of `mode` (a TTextureMode; a value outside the modes
// leaves the environment as it is). Through the GL state shadow.
void Apply(uint32_t glTexture, bool blend, bool alphaTest, uint8_t mode);
// The same with every call issued, for the application's own code, after which the shadow
// knows nothing.
void ApplyDirect(uint32_t glTexture, bool blend, bool alphaTest, uint8_t mode);

} // namespace krel::binding
