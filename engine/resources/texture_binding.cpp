// Switching a texture on for drawing.
#include "engine/resources/texture_binding.h"

#include "engine/frame/glstate.h"

#include <GL/gl.h>

#include <array>

namespace krel::binding {
namespace {

// By TTextureMode: tmDecal, tmModulate, tmBlend, tmReplace.
constexpr std::array<GLint, 4> kModes = {GL_DECAL, GL_MODULATE, GL_BLEND, GL_REPLACE};

} // namespace

// Only switches states on: with blend or alphaTest false, whatever an earlier draw left enabled
// stays enabled.
void Apply(uint32_t glTexture, bool blend, bool alphaTest, uint8_t mode) {
    gl::Enable(gl::Cap::Texture2D);
    gl::BindTexture(glTexture);
    if (blend) gl::Enable(gl::Cap::Blend);
    if (alphaTest) gl::Enable(gl::Cap::AlphaTest);
    // The mode is unsigned, so one upper bound keeps the index valid: 3 selects GL_REPLACE, 4 is
    // skipped.
    if (mode < kModes.size()) gl::TexEnvMode(kModes[mode]);
}

void ApplyDirect(uint32_t glTexture, bool blend, bool alphaTest, uint8_t mode) {
    // The raw calls below bypass the shadow, which would otherwise skip later calls on outdated
    // knowledge.
    gl::Forget();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, glTexture);
    if (blend) glEnable(GL_BLEND);
    if (alphaTest) glEnable(GL_ALPHA_TEST);
    if (mode < kModes.size()) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, kModes[mode]);
}

} // namespace krel::binding
