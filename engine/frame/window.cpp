// The engine window and its rendering context, written once for both builds of the library:
// creation, extension detection, release, and the window procedure that turns window messages
// into engine state. What a build does differently comes from ThisBuild().window.
#include "engine/frame/window.h"

#include "engine/frame/build.h"
#include "engine/frame/extensions.h"
#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/frame/lifecycle.h"
#include "engine/frame/lifetime.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "kestrel_platform.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>
#include <string>

namespace krel {
namespace {

// Refilled by each LoadExtensions. After a failed lookup it can be partly filled, so
// textureCompression, not a single non-null pointer, tells that all seven entries are present.
CompressionEntryPoints g_compression;

// TClient_wnd_proc of either build.
using ClientWindowProc = int32_t (*)(uint32_t msg, int32_t wparam, int32_t lparam);

// Does nothing when the build has no log hook. A group of lines passes openFile with its first
// line and closeFile with its last.
void Log(const char* line, bool openFile, bool closeFile) {
    if (auto log = ThisBuild().log) log(line, openFile, closeFile);
}

// The GUI's handler of a mouse message, nil when the build leaves the message alone.
void (*MouseHandler(uint32_t msg))() {
    // The build's table is ordered move, button down, button up, double click; a null entry leaves
    // that message to the default procedure.
    const auto& handlers = ThisBuild().window.mouse;
    switch (msg) {
    case WM_MOUSEMOVE:
        return handlers[0];
    case WM_LBUTTONDOWN:
        return handlers[1];
    case WM_LBUTTONUP:
        return handlers[2];
    case WM_LBUTTONDBLCLK:
        return handlers[3];
    default:
        return nullptr;
    }
}

std::string Cut255(const GLubyte* s) {
    std::string text = s ? reinterpret_cast<const char*>(s) : "";
    if (text.size() > 255) text.resize(255);
    return text;
}

const char* GLExtensions() {
    // glGetString needs a current context, so it is not called without one; callers get an empty
    // list instead of null.
    const GLubyte* s = plat::HasGLContext() ? glGetString(GL_EXTENSIONS) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "";
}

} // namespace

const CompressionEntryPoints& CompressionEntries() {
    return g_compression;
}

bool HasRenderingContext() {
    return plat::HasGLContext();
}

namespace window {

void ChangeDisplayMode(int width, int height) {
    if (!plat::TestDisplayMode(width, height)) {
        Log("FULL_SCREEN   error", true, true);
        return;
    }
    plat::SetDisplayMode(width, height);
    Log("FULL_SCREEN      ok", true, true);
}

uint32_t CreateEngineWindow(bool child, uint32_t parent, int x, int y, int w, int h,
                            const char* caption, bool popup) {
    // Both settings are made before the window exists, so that messages arriving during its
    // creation can already reach EngineWindowProc.
    plat::SetWindowProc(EngineWindowProc);
    plat::SetDoubleClicks(ThisBuild().window.doubleClicks);
    if (child) return plat::CreateChildWindow(parent, x, y, w, h);
    return plat::CreateTopWindow(x, y, w, h, caption, popup);
}

bool CreateGLContext() {
    const WindowRules& rules = ThisBuild().window;
    if (!plat::CreateGLContext()) {
        Log("CONTEXT_CREATE error", true, true);
        return false;
    }
    Log("CONTEXT_CREATE   ok", true, false);
    Log(("VENDOR=" + Cut255(glGetString(GL_VENDOR))).c_str(), false, false);
    Log(("RENDERER=" + Cut255(glGetString(GL_RENDERER))).c_str(), false, false);
    Log(("OpenGL VERSION=" + Cut255(glGetString(GL_VERSION))).c_str(), false, true);

    int cw = 0, ch = 0;
    plat::GetClientSize(cw, ch);
    // The client size stored here is the base of later rescaling: after a reset at 800x600, a
    // resize to 1600x600 doubles X and Width of the enabled out ports and keeps Y and Height.
    ThisBuild().outPorts.reset(cw, ch);

    // A new context: the shadow knows nothing of it, so these calls are all issued. Without
    // glAlphaFunc the alpha test keeps OpenGL's own function, which passes every fragment.
    gl::Forget();
    glViewport(0, 0, cw, ch);
    glClearColor(0, 0, 0, 1);
    gl::ShadeModel(GL_FLAT);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (rules.alphaFunction) gl::AlphaFunc(GL_GREATER, 0.01f);
    gl::Enable(gl::Cap::AlphaTest);
    if (rules.perspectiveHint) glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    // Multiplies onto the identity matrix a new context starts with. Bottom 3 and top 0 put the
    // origin at the top left with y growing downwards, the same world window the out-port table
    // gives a port by default.
    gluOrtho2D(0, 4, 3, 0);
    return true;
}

void LoadExtensions() {
    FrameState& f = Frame();
    Log("Load OpenGL extensions...", true, false);

    // Needs the context made by CreateGLContext; without one, this and the extension checks below
    // all report failure.
    f.swapControl = plat::HasGLContext() && extensions::DetectSwapControl();
    Log(f.swapControl ? "WGL_EXT_swap_control            ok"
                      : "WGL_EXT_swap_control            failed",
        false, false);

    const bool compression = ThisBuild().window.compressionExtensions;
    const char* glList = GLExtensions();
    f.textureCompression = false;
    // Emptied first, so that no entry point fetched for an earlier context survives when the
    // extension is absent now.
    g_compression = CompressionEntryPoints{};
    if (compression && extensions::ListsExtension(glList, "GL_ARB_texture_compression")) {
        // slots and names are paired by index, so an entry added or moved in one has to be changed
        // in the other, along with the count of the loop.
        void** slots[] = {
            &g_compression.compressedTexImage3D,    &g_compression.compressedTexImage2D,
            &g_compression.compressedTexImage1D,    &g_compression.compressedTexSubImage3D,
            &g_compression.compressedTexSubImage2D, &g_compression.compressedTexSubImage1D,
            &g_compression.getCompressedTexImage};
        const char* names[] = {"glCompressedTexImage3DARB",    "glCompressedTexImage2DARB",
                               "glCompressedTexImage1DARB",    "glCompressedTexSubImage3DARB",
                               "glCompressedTexSubImage2DARB", "glCompressedTexSubImage1DARB",
                               "glGetCompressedTexImageARB"};
        f.textureCompression = true;
        for (size_t i = 0; i < 7; ++i) {
            *slots[i] = plat::GetGLProcAddress(names[i]);
            if (!*slots[i]) {
                f.textureCompression = false;
                break;
            }
        }
    }
    Log(f.textureCompression ? "GL_ARB_texture_compression      ok"
                             : "GL_ARB_texture_compression      failed",
        false, false);

    // Depends on the build's rule and the extension list alone, so it can be true while
    // textureCompression is false.
    f.s3tc = compression && extensions::ListsExtension(glList, "GL_EXT_texture_compression_s3tc");
    Log(f.s3tc ? "GL_EXT_texture_compression_s3tc ok" : "GL_EXT_texture_compression_s3tc failed",
        false, true);
}

void SetSwapInterval(int interval) {
    plat::SetSwapInterval(interval);
}

void ReleaseGLContext() {
    gl::Forget();
    plat::DeleteGLContext();
}

int32_t EngineWindowProc(uint32_t msg, int32_t wparam, int32_t lparam) {
    // Records that the callbacks of this message delete are freed when its handling ends.
    lifetime::WalkScope walk;
    if (auto client = reinterpret_cast<ClientWindowProc>(Callback(0))) {
        // The count is taken before the client's procedure runs, because that procedure may itself
        // tear the engine down. Its return value is not used: the engine handles the message
        // afterwards in either case.
        const uint32_t teardowns = lifetime::Teardowns();
        client(msg, wparam, lparam);
        gl::Forget();
        // The callback took the engine down: nothing of it handles the message any more.
        if (lifetime::Teardowns() != teardowns) return plat::DefWindowProc(msg, wparam, lparam);
    }
    FrameState& f = Frame();
    switch (msg) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        lifecycle::TearDown(true);
        return plat::DefWindowProc(msg, wparam, lparam);
    case WM_SIZE: {
        // Width is in the low 16 bits and height in the high 16: 0x02580320 gives 800 by 600. The
        // unsigned cast keeps a height with its top bit set from turning negative.
        const int width = int(uint32_t(lparam) & 0xFFFF);
        const int height = int(uint32_t(lparam) >> 16);
        // Tested before the minimized case, so under this rule a message with height 0 leaves
        // appActive unchanged, even when it reports minimizing.
        if (height == 0 && ThisBuild().window.sizeWithoutHeightIgnored) return 0;
        if (wparam == SIZE_MINIMIZED) {
            // With appActive false, loop::Run stops drawing and blocks until the next message.
            f.appActive = false;
            return 0;
        }
        // Other size codes, such as maximizing, leave appActive as it is but still rescale the out
        // ports below.
        if (wparam == SIZE_RESTORED) f.appActive = true;
        // The resize hook calls glViewport, and the table is laid out only when a context is made,
        // so sizes that arrive earlier are dropped; CreateGLContext reads the client size itself.
        if (plat::HasGLContext()) ThisBuild().outPorts.resize(width, height);
        return 0;
    }
    case WM_ACTIVATEAPP:
        // The first frame after an activation does not advance the engine clock.
        if (wparam == 1 || wparam == 2) {
            f.appActive = true;
            f.resumeFlag = true;
        } else {
            f.appActive = false;
        }
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        if (auto handler = MouseHandler(msg)) {
            // The handler takes no arguments, so the position and buttons packed in the message
            // have to be passed to the input state before it runs.
            input::MouseUpdate(wparam, lparam);
            handler();
            return 0;
        }
        return plat::DefWindowProc(msg, wparam, lparam);
    default:
        return plat::DefWindowProc(msg, wparam, lparam);
    }
}

} // namespace window
} // namespace krel
