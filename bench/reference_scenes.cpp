// The benchmark scenes drawn with raw OpenGL 1.x as fast as immediate mode allows: the window
// and context made with SDL2 as the engine makes them, every state set once, the corners
// computed on the processor and all quads of a frame in one glBegin/glEnd. The GL state is the
// one the engine's sprites draw with, so the pixels can be compared. See scenes.h for the
// scenes and the command line; --begin-per-sprite draws each quad in a glBegin/glEnd of its own.
#include "scenes.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The corners of a quad in the vertex order of the engine's extended sprite (4, 1, 2, 3), with
// the texture coordinates of each.
void EmitQuad(const bench::Sprite& s) {
    const float rad = float(double(s.angle) * M_PI / 180.0);
    const float sn = sinf(rad), cs = cosf(rad);
    const float h = s.size / 2;
    const float x[4] = {h, -h, -h, h};
    const float y[4] = {-h, -h, h, h};
    const float u[4] = {1, 0, 0, 1};
    const float v[4] = {1, 1, 0, 0};
    for (int k = 0; k < 4; ++k) {
        glTexCoord2f(u[k], v[k]);
        glVertex2f(s.cx + (cs * x[k] - sn * y[k]), s.cy + (sn * x[k] + cs * y[k]));
    }
}

} // namespace

int main(int argc, char** argv) {
    const double mainAt = bench::Now(CLOCK_MONOTONIC);
    bool beginPerSprite = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--begin-per-sprite") == 0)
            beginPerSprite = true;
        else
            args.push_back(argv[i]);
    }
    bench::Options options;
    if (!bench::ParseOptions(int(args.size()), args.data(), options)) {
        std::fprintf(stderr, bench::kUsage, argv[0]);
        return 2;
    }
    bench::FrameMeter meter(options, nullptr);

    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* window = SDL_CreateWindow("raw GL reference", 0, 0, bench::kWidth, bench::kHeight,
                                          SDL_WINDOW_OPENGL);
    if (!window) return 1;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return 1;
    SDL_GL_SetSwapInterval(0);
    meter.Started(mainAt, bench::Now(CLOCK_MONOTONIC));

    glViewport(0, 0, bench::kWidth, bench::kHeight);
    glClearColor(0, 0, 0, 1);
    glShadeModel(GL_FLAT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0.01f);
    glEnable(GL_ALPHA_TEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    gluOrtho2D(0, bench::kWidth, bench::kHeight, 0);

    const std::vector<uint8_t> disc = bench::DiscPixels();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, bench::kTextureSize, bench::kTextureSize, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, disc.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, bench::SceneAlpha(options.scene));

    std::vector<uint8_t> rgba;
    for (int frame = 0;; ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        glClear(GL_COLOR_BUFFER_BIT);
        if (!beginPerSprite) glBegin(GL_QUADS);
        for (int i = 0; i < options.count; ++i) {
            if (beginPerSprite) glBegin(GL_QUADS);
            EmitQuad(bench::SpriteAt(options.scene, i, frame));
            if (beginPerSprite) glEnd();
        }
        if (!beginPerSprite) glEnd();

        bool dump = false;
        const bool more = meter.Tick(frame, dump);
        if (dump) {
            rgba.resize(size_t(bench::kWidth) * bench::kHeight * 4);
            glReadBuffer(GL_BACK);
            glReadPixels(0, 0, bench::kWidth, bench::kHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                         rgba.data());
            if (!bench::WriteDump(options.dump, rgba, bench::kWidth, bench::kHeight))
                std::fprintf(stderr, "cannot write %s\n", options.dump.c_str());
        }
        if (!more) break;
        SDL_GL_SwapWindow(window);
    }
    glDeleteTextures(1, &texture);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
