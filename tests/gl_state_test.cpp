// GL state as the application sees it: read back inside each kind of callback and after a
// frame it is the state that the drawing calls leave; GL state changed by application code
// does not change how the engine draws what follows; textures reusing a deleted GL name draw.
#include "sprites_scene.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <thread>

using namespace krel::testing;
using namespace sprites_scene;

namespace {

// The GL state that sprite drawing sets, as glGet reads it.
struct GLState {
    bool texture2D = false, blend = false, alphaTest = false;
    GLint binding = 0, envMode = 0, shadeModel = 0, alphaFunc = 0, blendSource = 0,
          blendDestination = 0;
    float alphaReference = 0, lineWidth = 0;
    float color[4] = {0, 0, 0, 0};
};

GLState ReadState() {
    GLState s;
    s.texture2D = glIsEnabled(GL_TEXTURE_2D);
    s.blend = glIsEnabled(GL_BLEND);
    s.alphaTest = glIsEnabled(GL_ALPHA_TEST);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.binding);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.envMode);
    glGetIntegerv(GL_SHADE_MODEL, &s.shadeModel);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &s.alphaFunc);
    glGetFloatv(GL_ALPHA_TEST_REF, &s.alphaReference);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSource);
    glGetIntegerv(GL_BLEND_DST, &s.blendDestination);
    glGetFloatv(GL_LINE_WIDTH, &s.lineWidth);
    glGetFloatv(GL_CURRENT_COLOR, s.color);
    return s;
}

bool operator==(const GLState& a, const GLState& b) {
    return a.texture2D == b.texture2D && a.blend == b.blend && a.alphaTest == b.alphaTest &&
           a.binding == b.binding && a.envMode == b.envMode && a.shadeModel == b.shadeModel &&
           a.alphaFunc == b.alphaFunc && a.alphaReference == b.alphaReference &&
           a.blendSource == b.blendSource && a.blendDestination == b.blendDestination &&
           a.lineWidth == b.lineWidth && std::memcmp(a.color, b.color, sizeof a.color) == 0;
}

std::ostream& operator<<(std::ostream& out, const GLState& s) {
    return out << "{texture " << s.texture2D << ", blend " << s.blend << ", alpha test "
               << s.alphaTest << ", binding " << s.binding << ", env 0x" << std::hex << s.envMode
               << ", shade 0x" << s.shadeModel << ", alpha func 0x" << s.alphaFunc << std::dec
               << " " << s.alphaReference << ", blend " << s.blendSource << "/"
               << s.blendDestination << ", line " << s.lineWidth << ", colour (" << s.color[0]
               << ", " << s.color[1] << ", " << s.color[2] << ", " << s.color[3] << ")}";
}

// A 4 x 4 texture of one opaque colour.
PTexture Plain(uint32_t rgb, bool alpha, TTextureMode mode) {
    uint8_t px[4 * 4 * 4];
    for (int i = 0; i < 16; ++i) {
        px[i * 4] = uint8_t(rgb >> 16);
        px[i * 4 + 1] = uint8_t(rgb >> 8);
        px[i * 4 + 2] = uint8_t(rgb);
        px[i * 4 + 3] = 255;
    }
    return krelAddDirectTexture(px, sizeof px, 4, 4, 32, tfNearest, mode, tcqNone, alpha);
}

// What the callbacks record and whether they change GL state afterwards.
enum class Kind { UserObject, Render, Inputs, Timer, Window, Close, Count };
struct Recorded {
    GLState state[size_t(Kind::Count)];
    std::atomic<int> calls[size_t(Kind::Count)];
};
Recorded g_seen;
Kind g_mess = Kind::Count; // the kind of callback that changes GL state (none by default)
GLuint g_otherTexture = 0;

// What an application's own drawing typically leaves: another texture bound, another colour
// and texture environment, blending switched on and off again.
void ChangeState() {
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, g_otherTexture);
    glColor4f(0, 1, 0, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glDisable(GL_BLEND);
}

void Seen(Kind kind) {
    g_seen.state[size_t(kind)] = ReadState();
    ++g_seen.calls[size_t(kind)];
    if (kind == g_mess) ChangeState();
}

GLState g_inUserObject[2];
void UserProc(uint32_t index, PUserObject) {
    g_inUserObject[index] = ReadState();
    Seen(Kind::UserObject);
}
void RenderProc(uint8_t) {
    Seen(Kind::Render);
}
void InputsProc(uint32_t) {
    Seen(Kind::Inputs);
}
void TimerProc(uint32_t) {
    Seen(Kind::Timer);
}
void WindowProc(uint32_t, int32_t, int32_t) {
    Seen(Kind::Window);
}
void CloseProc() {
    Seen(Kind::Close);
}

// Waits (real time, generous limit) until the condition holds.
template <typename F>
bool WaitFor(F condition) {
    for (int waited = 0; waited < 5000 && !condition(); waited += 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return condition();
}

class GLStateSeen : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& c : g_seen.calls)
            c = 0;
        g_mess = Kind::Count;
        procs_[0] = reinterpret_cast<void*>(WindowProc);
        procs_[1] = reinterpret_cast<void*>(RenderProc);
        procs_[2] = reinterpret_cast<void*>(InputsProc);
        procs_[3] = reinterpret_cast<void*>(CloseProc);
        // Mesa hands a deleted texture's name out again only with this option; one test needs
        // a new texture to get a deleted one's name.
        setenv("force_gl_names_reuse", "true", 1);
        StartEngine(optNoLog | optInputsTimer, &procs_, 160, 120);
        glGenTextures(1, &g_otherTexture);
        glBindTexture(GL_TEXTURE_2D, g_otherTexture);
        const uint8_t blue[4] = {0, 0, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        krelAddTimer(1, TimerProc, 5);
        BuildScene();
    }
    void TearDown() override {
        krelDestroy();
        UseRealClock();
    }

    // Layer 0, left to right: an outlined gradient sprite with an alpha texture, a user object,
    // a half-transparent yellow extended sprite with the same texture, an easy sprite with it,
    // a user object, an animated sprite with an opaque texture in replace mode.
    void BuildScene() {
        alphaTexture_ = Plain(0xFFFFFF, true, tmModulate);
        opaqueTexture_ = Plain(0xFF00FF, false, tmReplace);
        PSpriteEx outline = Solid(0, 0, 0.5f, 0.5f, 0xFF0000, 0);
        outline->Texture = alphaTexture_;
        outline->Gradient = 1;
        outline->Color2 = krelColor(0, 0, 1, 0.5f);
        outline->Wireframe = 1;
        outline->LineWidth = 3;
        PUserObject first = krelAddUserObject(0, UserProc);
        first->UserData = 0;
        PSpriteEx half = Solid(1, 0, 1, 1, 0xFFFF00, 0);
        half->Color.a = 0.5f;
        half->Texture = alphaTexture_;
        PEasySprite easy = krelAddEasySprite(2, 0, 0);
        easy->Width = easy->Height = 1;
        easy->Texture = alphaTexture_;
        PUserObject second = krelAddUserObject(0, UserProc);
        second->UserData = 1;
        PAnimSprite anim = krelAddAnimSprite(3, 0, 0);
        anim->Width = anim->Height = 1;
        anim->Texture = opaqueTexture_;
        anim->ColorR = anim->ColorG = anim->ColorB = 0.5f;
    }

    // The state the drawing calls leave after the outlined sprite, after the easy sprite and
    // after the whole layer.
    GLState AfterOutline() const {
        GLState s = Common();
        s.alphaTest = true;
        return Drawn(s, alphaTexture_, GL_MODULATE, {0, 0, 1, 0.5f});
    }
    GLState AfterEasy() const {
        GLState s = AfterOutline();
        s.alphaTest = false;
        return Drawn(s, alphaTexture_, GL_MODULATE, {1, 1, 1, 1});
    }
    GLState AfterLayer() const {
        return Drawn(AfterEasy(), opaqueTexture_, GL_REPLACE, {0.5f, 0.5f, 0.5f, 1});
    }
    // `s` with the texture, environment and colour a sprite left.
    static GLState Drawn(GLState s, PTexture texture, GLint env, const std::array<float, 4>& rgba) {
        s.binding = GLint(texture->GLTexture);
        s.envMode = env;
        std::memcpy(s.color, rgba.data(), sizeof s.color);
        return s;
    }
    static GLState Common() {
        GLState s;
        s.shadeModel = GL_FLAT;
        s.alphaFunc = GL_GREATER;
        s.alphaReference = 0.01f;
        s.blendSource = GL_SRC_ALPHA;
        s.blendDestination = GL_ONE_MINUS_SRC_ALPHA;
        s.lineWidth = 3;
        return s;
    }

    // Draws a frame once the inputs call and the synchronous timer are both due.
    Image FrameWithTimers() {
        const int inputs = g_seen.calls[size_t(Kind::Inputs)];
        const int timer = g_seen.calls[size_t(Kind::Timer)];
        Image frame;
        EXPECT_TRUE(WaitFor([&] {
            frame = RenderAndCapture();
            return g_seen.calls[size_t(Kind::Inputs)] > inputs &&
                   g_seen.calls[size_t(Kind::Timer)] > timer;
        }));
        return frame;
    }

    TCallProcs procs_{};
    PTexture alphaTexture_ = nullptr;
    PTexture opaqueTexture_ = nullptr;
};

TEST_F(GLStateSeen, CallbacksSeeTheStateTheDrawingCallsLeave) {
    const GLState afterLayer = AfterLayer(); // the textures are gone after the close
    krelRender();
    // Float state read back is compared exactly: the colours above are exact in any format.
    const float glGreater = 0.01f;
    ASSERT_EQ(ReadState().alphaReference, glGreater) << "the driver rounds the alpha reference";
    EXPECT_EQ(g_inUserObject[0], AfterOutline());
    EXPECT_EQ(g_inUserObject[1], AfterEasy());
    EXPECT_EQ(g_seen.state[size_t(Kind::Render)], afterLayer);
    EXPECT_EQ(ReadState(), afterLayer) << "after krelRender";

    // Between frames nothing changes it: the window callback, and the inputs and timer calls
    // at the start of the next frame, see the same.
    Deliver(WM_MOUSEMOVE, 0, 0);
    ASSERT_GT(g_seen.calls[size_t(Kind::Window)], 0);
    EXPECT_EQ(g_seen.state[size_t(Kind::Window)], afterLayer);
    FrameWithTimers();
    EXPECT_EQ(g_seen.state[size_t(Kind::Inputs)], afterLayer);
    EXPECT_EQ(g_seen.state[size_t(Kind::Timer)], afterLayer);

    krelExit();
    PumpMessages();
    ASSERT_EQ(g_seen.calls[size_t(Kind::Close)], 1);
    EXPECT_EQ(g_seen.state[size_t(Kind::Close)], afterLayer);
}

TEST_F(GLStateSeen, StateChangedByApplicationCodeDoesNotChangeWhatIsDrawnAfterIt) {
    const Image expected = FrameWithTimers();
    EXPECT_TRUE(PixelIs(expected, 60, 20, 0x808000, 2, "half_yellow"));
    EXPECT_TRUE(PixelIs(expected, 100, 20, 0xFFFFFF, 0, "easy_white"));
    EXPECT_TRUE(PixelIs(expected, 140, 20, 0xFF00FF, 0, "anim_magenta"));

    for (Kind kind : {Kind::UserObject, Kind::Render, Kind::Inputs, Kind::Timer, Kind::Window}) {
        g_mess = kind;
        Deliver(WM_MOUSEMOVE, 0, 0);
        FrameWithTimers(); // the render callback's change reaches the next frame
        const Image frame = FrameWithTimers();
        int differing = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                differing += frame.At(x, y) != expected.At(x, y);
        EXPECT_EQ(differing, 0) << "state changed by callback kind " << int(kind);
        if (differing) SavePng("changed_by_callback.png", frame);
    }
}

// Inside a user object drawn after a sprite that left the alpha test on and its texture bound:
// the application switches the test and texturing off itself, then asks the engine for them.
PTexture g_applied = nullptr;
GLState g_afterCalls;
void SwitchOffThenAsk(uint32_t, PUserObject) {
    glDisable(GL_ALPHA_TEST);
    krelSetAlphaTest(atMask);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_otherTexture);
    krelApplyTexture(g_applied);
    g_afterCalls = ReadState();
}

TEST_F(GLStateSeen, StateCallsOfTheApplicationAreIssuedWhateverItDidBefore) {
    krelClearLayer(0);
    Solid(0, 0, 1, 1, 0xFF0000, 0)->Texture = alphaTexture_;
    g_applied = opaqueTexture_;
    krelAddUserObject(0, SwitchOffThenAsk);
    krelRender();
    EXPECT_TRUE(g_afterCalls.alphaTest);
    EXPECT_EQ(g_afterCalls.alphaFunc, GL_EQUAL);
    EXPECT_EQ(g_afterCalls.alphaReference, 1.0f);
    EXPECT_TRUE(g_afterCalls.texture2D);
    EXPECT_EQ(g_afterCalls.binding, GLint(opaqueTexture_->GLTexture));
    EXPECT_EQ(g_afterCalls.envMode, GL_REPLACE);
}

TEST_F(GLStateSeen, ATextureCreatedUnderADeletedTexturesNameDrawsItself) {
    krelClearLayer(0);
    PTexture red = Plain(0xFF0000, true, tmModulate);
    PEasySprite s = krelAddEasySprite(0, 0, 0);
    s->Width = s->Height = 2;
    s->Texture = red;
    krelRegisterProc(1, nullptr); // nothing runs after the layer: the frame ends as it drew
    krelRender();
    EXPECT_EQ(ReadState().binding, GLint(red->GLTexture));

    const uint32_t name = red->GLTexture;
    krelDeleteTexture(red);
    PTexture green = Plain(0x00FF00, true, tmModulate);
    if (green->GLTexture != name) GTEST_SKIP() << "the driver did not reuse the name";
    s->Texture = green;
    EXPECT_TRUE(PixelIs(RenderAndCapture(), 40, 40, 0x00FF00, 0, "reused_name"));
}

} // namespace
