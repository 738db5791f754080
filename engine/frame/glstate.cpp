// The GL state shadow: each state is known (with its value) or unknown; a setter issues its GL
// call only when the state is unknown or differs. Deferred changes wait beside it until a
// setter of the same state replaces them or Settle issues them.
#include "engine/frame/glstate.h"

#include <GL/gl.h>

#include <array>
#include <cstring>

namespace krel::gl {
namespace {

constexpr size_t kCapCount = size_t(Cap::Count);
// Indexed by the value of Cap, so the order here must follow the enumerators'.
constexpr std::array<GLenum, kCapCount> kCapEnums = {GL_TEXTURE_2D, GL_BLEND, GL_ALPHA_TEST,
                                                     GL_LINE_SMOOTH};
static_assert(kCapEnums.size() == kCapCount);

// No must stay the zero value: a value-initialised Shadow then starts with every capability
// unknown.
enum class Known : uint8_t { No, Off, On };

struct Shadow {
    std::array<Known, kCapCount> caps{};
    bool textureKnown = false;
    uint32_t texture = 0;
    bool envKnown = false;
    int32_t env = 0;
    bool blendKnown = false;
    uint32_t blendSource = 0, blendDestination = 0;
    bool alphaKnown = false;
    uint32_t alphaFunction = 0;
    float alphaReference = 0;
    bool colorKnown = false;
    float color[4] = {0, 0, 0, 0};
    bool shadeKnown = false;
    uint32_t shade = 0;
    bool lineWidthKnown = false;
    float lineWidth = 0;
};

// Changes recorded by DisableLater / ShadeModelLater and not issued yet.
struct Deferred {
    uint8_t capsOff = 0; // bit per Cap
    bool shade = false;
    uint32_t shadeMode = 0;
};

Shadow g_shadow;
Deferred g_deferred;

uint8_t Bit(Cap cap) {
    return uint8_t(1u << unsigned(cap));
}

// The pending disable is dropped before the early return. With blending known on,
// DisableLater(Blend) then Enable(Blend) issues no GL call at all; were the bit left set, the next
// Settle would switch blending off behind the caller's back.
void SetCap(Cap cap, bool on) {
    g_deferred.capsOff &= uint8_t(~Bit(cap));
    Known& k = g_shadow.caps[size_t(cap)];
    const Known want = on ? Known::On : Known::Off;
    if (k == want) return;
    k = want;
    if (on)
        glEnable(kCapEnums[size_t(cap)]);
    else
        glDisable(kCapEnums[size_t(cap)]);
}

} // namespace

// Needs no reset of its own: SetCap clears the bit of each capability it handles, and ShadeModel
// clears the pending shade flag.
void Settle() {
    if (g_deferred.capsOff) {
        for (size_t i = 0; i < kCapCount; ++i)
            if (g_deferred.capsOff & Bit(Cap(i))) SetCap(Cap(i), false);
    }
    if (g_deferred.shade) ShadeModel(g_deferred.shadeMode);
}

void Forget() {
    // Before the reset, not after: settling afterwards would mark the states it issues as known
    // again, and the next setter could skip its call.
    Settle();
    g_shadow = Shadow{};
}

void Enable(Cap cap) {
    SetCap(cap, true);
}

void Disable(Cap cap) {
    SetCap(cap, false);
}

// An unknown state is recorded as well, since the capability may be on in GL; only one known to be
// off needs nothing.
void DisableLater(Cap cap) {
    if (g_shadow.caps[size_t(cap)] == Known::Off)
        g_deferred.capsOff &= uint8_t(~Bit(cap));
    else
        g_deferred.capsOff |= Bit(cap);
}

void BindTexture(uint32_t name) {
    if (g_shadow.textureKnown && g_shadow.texture == name) return;
    g_shadow.textureKnown = true;
    g_shadow.texture = name;
    glBindTexture(GL_TEXTURE_2D, name);
}

// Issues no GL call: the caller states what is bound already, and a wrong name here makes a later
// BindTexture of that name do nothing.
void TextureBound(uint32_t name) {
    g_shadow.textureKnown = true;
    g_shadow.texture = name;
}

// GL binds texture 0 in place of a deleted texture that was bound. GL may also hand the name out
// again; a shadow still holding it would skip binding the new texture.
void TextureDeleted(uint32_t name) {
    if (g_shadow.textureKnown && g_shadow.texture == name) g_shadow.texture = 0;
}

void TexEnvMode(int32_t mode) {
    if (g_shadow.envKnown && g_shadow.env == mode) return;
    g_shadow.envKnown = true;
    g_shadow.env = mode;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
}

void BlendFunc(uint32_t source, uint32_t destination) {
    if (g_shadow.blendKnown && g_shadow.blendSource == source &&
        g_shadow.blendDestination == destination)
        return;
    g_shadow.blendKnown = true;
    g_shadow.blendSource = source;
    g_shadow.blendDestination = destination;
    glBlendFunc(source, destination);
}

void AlphaFunc(uint32_t function, float reference) {
    if (g_shadow.alphaKnown && g_shadow.alphaFunction == function &&
        g_shadow.alphaReference == reference)
        return;
    g_shadow.alphaKnown = true;
    g_shadow.alphaFunction = function;
    g_shadow.alphaReference = reference;
    glAlphaFunc(function, reference);
}

void Color(float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    // Compares bytes, not values: 0.0 and -0.0 count as different, which costs only a repeated
    // call, while a NaN with the same bits counts as unchanged.
    if (g_shadow.colorKnown && std::memcmp(c, g_shadow.color, sizeof c) == 0) return;
    g_shadow.colorKnown = true;
    std::memcpy(g_shadow.color, c, sizeof c);
    glColor4f(r, g, b, a);
}

void ShadeModel(uint32_t mode) {
    // Cleared even when the mode is already current, or an older deferred mode would replace this
    // one at the next Settle.
    g_deferred.shade = false;
    if (g_shadow.shadeKnown && g_shadow.shade == mode) return;
    g_shadow.shadeKnown = true;
    g_shadow.shade = mode;
    glShadeModel(mode);
}

// The last request wins. With GL_SMOOTH current, deferring GL_FLAT and then GL_SMOOTH leaves
// nothing pending, because GL never left GL_SMOOTH.
void ShadeModelLater(uint32_t mode) {
    const bool current = g_shadow.shadeKnown && g_shadow.shade == mode;
    g_deferred.shade = !current;
    g_deferred.shadeMode = mode;
}

void LineWidth(float width) {
    if (g_shadow.lineWidthKnown && g_shadow.lineWidth == width) return;
    g_shadow.lineWidthKnown = true;
    g_shadow.lineWidth = width;
    glLineWidth(width);
}

} // namespace krel::gl
