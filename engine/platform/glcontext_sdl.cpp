// The engine's OpenGL rendering context over SDL2 and GLX: the window's visual, the context,
// buffer swaps, swap control and entry points.
#include "engine/platform/sdl_internal.h"
#include "engine/platform/testhooks.h"

#include <GL/glx.h>

namespace krel::plat {
namespace {

// Creates the engine window with an OpenGL-capable visual and keeps the one GL context that
// drawing uses. The window comes first: its creation fixes the visual, and CreateGLContext fails
// without EngineWindow. g_context is the shared state; while it is null, swaps and swap-interval
// changes do nothing and the extension list is empty, even with a test override set.
SDL_GLContext g_context = nullptr;
bool g_failNextContext = false;
const char* g_extensionsOverride = nullptr; // test hook

// SDL keeps these attributes globally and reads them when a window or context is created, so they
// must be set before either. The reset drops values left by earlier callers.
void SetGLAttributes(int alphaBits) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

} // namespace

// Asks for destination alpha first.
SDL_Window* CreateGLWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    flags |= SDL_WINDOW_OPENGL;
    SetGLAttributes(8);
    SDL_Window* win = SDL_CreateWindow(title, x, y, w, h, flags);
    if (!win) {
        // The sizes are minimums, so asking for 0 alpha bits also accepts visuals without
        // destination alpha.
        SetGLAttributes(0);
        win = SDL_CreateWindow(title, x, y, w, h, flags);
    }
    return win;
}

bool CreateGLContext() {
    if (g_failNextContext) {
        g_failNextContext = false;
        return false;
    }
    if (!EngineWindow()) return false;
    g_context = SDL_GL_CreateContext(EngineWindow());
    if (!g_context) return false;
    SDL_GL_MakeCurrent(EngineWindow(), g_context);
    return true;
}

void DeleteGLContext() {
    if (!g_context) return;
    // Unbinds the context first so that none is current when it is deleted.
    SDL_GL_MakeCurrent(EngineWindow(), nullptr);
    SDL_GL_DeleteContext(g_context);
    g_context = nullptr;
}

bool HasGLContext() {
    return g_context != nullptr;
}

void SwapBuffers() {
    if (WindowUsable() && g_context) SDL_GL_SwapWindow(EngineWindow());
}

const char* WindowSystemExtensions() {
    if (!g_context) return "";
    if (g_extensionsOverride) return g_extensionsOverride;
    Display* dpy = XDisplayOf(EngineWindow(), nullptr);
    if (!dpy) return "";
    const char* s = glXQueryExtensionsString(dpy, DefaultScreen(dpy));
    return s ? s : "";
}

void SetSwapInterval(int interval) {
    if (g_context) SDL_GL_SetSwapInterval(interval);
}

void* GetGLProcAddress(const char* name) {
    if (!name || !SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    return SDL_GL_GetProcAddress(name);
}

namespace test {

void FailNextGLContext() {
    g_failNextContext = true;
}

// Only the pointer is kept, so the list must outlive its use; null restores the real query.
void SetWindowSystemExtensions(const char* list) {
    g_extensionsOverride = list;
}

} // namespace test
} // namespace krel::plat
