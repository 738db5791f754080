// The legacy engine window and its rendering context: creation with the legacy initial GL state
// (the alpha test on with OpenGL's own function, which passes every fragment), swap control,
// release, and the window procedure.
#include "legacy/window.h"

#include "engine/frame/extensions.h"
#include "engine/frame/frame.h"
#include "engine/frame/glstate.h"
#include "engine/frame/lifetime.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "legacy/lifecycle.h"
#include "legacy/outports.h"
#include "legacy/widgets.h"
#include "kestrel_legacy.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace krel::legacy::window {

uint32_t CreateEngineWindow(bool child, uint32_t parent, int x, int y, int w, int h,
                            const char* caption, bool popup) {
    plat::SetWindowProc(EngineWindowProc);
    plat::SetDoubleClicks(false);
    if (child) return plat::CreateChildWindow(parent, x, y, w, h);
    return plat::CreateTopWindow(x, y, w, h, caption, popup);
}

bool CreateGLContext() {
    if (!plat::CreateGLContext()) return false;
    int cw = 0, ch = 0;
    plat::GetClientSize(cw, ch);
    outports::Reset(cw, ch);
    // A new context has OpenGL's initial state.
    gl::Forget();
    glViewport(0, 0, cw, ch);
    glClearColor(0, 0, 0, 1);
    gl::Enable(gl::Cap::AlphaTest);
    gl::ShadeModel(GL_FLAT);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gluOrtho2D(0, 4, 3, 0);
    return true;
}

void LoadExtensions() {
    FrameState& f = Frame();
    f.swapControl = plat::HasGLContext() && extensions::DetectSwapControl();
    if (f.swapControl) plat::SetSwapInterval((f.options & optVSync) ? 1 : 0);
}

void ReleaseGLContext() {
    plat::DeleteGLContext();
}

int32_t EngineWindowProc(uint32_t msg, int32_t wparam, int32_t lparam) {
    // Records that the callbacks of this message delete are freed when its handling ends.
    lifetime::WalkScope walk;
    if (auto client = reinterpret_cast<TClient_wnd_proc>(Callback(0))) {
        const uint32_t teardowns = lifetime::Teardowns();
        client(msg, wparam, lparam);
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
    case WM_SIZE:
        if (wparam == SIZE_MINIMIZED) {
            f.appActive = false;
            return 0;
        }
        if (wparam == SIZE_RESTORED) f.appActive = true;
        if (plat::HasGLContext()) {
            outports::Rescale(int(uint32_t(lparam) & 0xFFFF), int(uint32_t(lparam) >> 16));
            const TOutPort& main = outports::At(0);
            glViewport(main.X, main.Y, main.Width, main.Height);
        }
        return 0;
    case WM_ACTIVATEAPP:
        f.appActive = wparam == 1 || wparam == 2;
        return 0;
    case WM_MOUSEMOVE:
        input::MouseUpdate(wparam, lparam);
        widgets::GuiMouseMove();
        return 0;
    case WM_LBUTTONDOWN:
        input::MouseUpdate(wparam, lparam);
        widgets::GuiMouseDown();
        return 0;
    case WM_LBUTTONUP:
        input::MouseUpdate(wparam, lparam);
        widgets::GuiMouseUp();
        return 0;
    default:
        return plat::DefWindowProc(msg, wparam, lparam);
    }
}

} // namespace krel::legacy::window
