/* Speed test: a rising column of alpha-tested smoke particles, a slider that sets the OpenGL
   alpha-test threshold, a line showing the resulting glAlphaFunc call and a frame-rate readout,
   full screen at 1024 x 768. Escape (pressed and released) ends it at the next once-per-second
   check. Its images come from img.pak beside the executable. */
#define _POSIX_C_SOURCE 200809L

#include <GL/gl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kestrel.h"
#include "kestrel_platform.h"

#define TEXT_SIZE 32

static TCallProcs procs;
static uint32_t window;
static PPackFile pack;
static PTexture sliderTexture, smokeTexture;
static PFont font;
static PSliderSprite slider;
static PUserObject smoke;
static PTextSprite alphaLine, fpsLine;
static char alphaText[TEXT_SIZE]; /* shown by the alpha line; the demo's own buffer */
static POutPort mainPort;

/* A uniform random number in [0, 1). */
static double Random01(void) {
    return rand() / ((double)RAND_MAX + 1.0);
}

/* "img.pak" in the executable's directory, so that the demo finds its images wherever it is
   started from; the bare name (the working directory) when that directory is unknown. */
static void PackPath(char* path, size_t size) {
    ssize_t n = readlink("/proc/self/exe", path, size - 1);
    char* slash;
    if (n > 0) {
        path[n] = '\0';
        slash = strrchr(path, '/');
        if (slash && (size_t)(slash - path) + sizeof "/img.pak" <= size) {
            strcpy(slash, "/img.pak");
            return;
        }
    }
    snprintf(path, size, "img.pak");
}

/* Once per second: shows the frame rate, and ends the program when Escape was pressed and
   released since the previous check. */
static void OnInputs(uint32_t elapsed) {
    char text[TEXT_SIZE];
    (void)elapsed;
    snprintf(text, sizeof text, "fps=%u", (unsigned)mainPort->FPS);
    krelSetTextToSprite(text, fpsLine);
    if (krelGetAsyncKeyState(VK_ESCAPE) > 0) krelExit();
}

/* Each emission tick starts one puff near the bottom, a little left of the centre, drifting
   upwards as it turns and grows; emission walks the pool downwards and wraps. */
static void OnEmit(TParticle* particles, uint32_t count, uint32_t now, uint32_t* nextIndex) {
    TParticle* p = &particles[*nextIndex];
    p->Alive = 1;
    p->Frame = 6;
    p->BirthTime = now;
    p->Life = 3000;
    p->Pos.x = 1.7f;
    p->Pos.y = 2.7f;
    p->Angle = (float)(360.0 * Random01());
    p->AngleSpeed = (float)(0.01 * Random01() - 0.005);
    p->Scale = 1.0f;
    p->ScaleSpeed = 0.001f;
    p->Velocity.y = (float)(-0.00025 - 0.0005 * Random01());
    p->Velocity.x = (float)(0.00002 * Random01() - 0.00001);
    if (*nextIndex == 0) *nextIndex = count;
    --*nextIndex;
}

/* Sets the alpha-test threshold to value / 100 and shows the call in the alpha line. */
static void OnSlider(uint8_t value) {
    char number[32];
    glAlphaFunc(GL_GREATER, value / 100.0f);
    snprintf(number, sizeof number, "%.15g", value / 100.0);
    memset(alphaText, 0, sizeof alphaText);
    snprintf(alphaText, sizeof alphaText, "glAlphaFunc(GL_GREATER,%.4s);", number);
}

/* The alpha line's text is the demo's buffer: taken back before the engine clears the layers. */
static uint8_t OnClose(void) {
    alphaLine->Text = NULL;
    krelFreeFont(font);
    return 1;
}

/* Ends a start that went wrong: the engine is torn down and the program fails. */
static int Fail(const char* what) {
    fprintf(stderr, "speedtest: %s\n", what);
    if (alphaLine) alphaLine->Text = NULL; /* the demo's buffer: not for the engine to free */
    krelDestroy();
    return 1;
}

int main(void) {
    char packPath[4096];

    procs[2] = (void*)OnInputs;
    procs[3] = (void*)OnClose;
    window = krelInit(optFullScreen | optChangeDisplayMode | optInputsTimer, &procs, 10, 10, 1024,
                      768, "Spped Test", 1000);
    if (window == 0) return Fail("no window (is there a display?)");
    /* The engine's seed: the same in every run under a fixed clock (KREL_FIXED_STEP). */
    srand(krelGetRandomSeed());

    /* Without the pack (or with a damaged one) the textures stay nil: the smoke is drawn as
       plain particles and the slider untextured. */
    PackPath(packPath, sizeof packPath);
    pack = krelOpenPack(packPath);
    sliderTexture = krelReadTextureChunk(pack, "Slider.tga", tfNearest, tmReplace, 1);
    smokeTexture = krelReadTextureChunk(pack, "smoke2.tga", tfLinear, tmModulate, 1);
    krelClosePack(pack);

    font = krelGenFont(512, "Arial", 32, 32, 0, 127, 16, 2, 0);

    slider = krelAddSliderSprite(3.0f, 2.5f, 0);
    if (!slider) return Fail("out of memory");
    slider->TrackPercent = 85;
    slider->SliderType = stSliderProgress;
    slider->BackgroundOnTop = 1;
    slider->Texture = sliderTexture;
    slider->Width = 0.75f;
    slider->Height = 0.1f;
    slider->OnChange = OnSlider;
    slider->Value = 1; /* the engine's start-up threshold, 0.01 */

    smoke = krelAddUserObject(0, NULL);
    if (!smoke) return Fail("out of memory");
    smoke->UseEffects = 1;
    smoke->Effects[0] = krelAddParticles(OnEmit, NULL, 0.5f, 100, 500, 8, smokeTexture);
    if (!smoke->Effects[0]) return Fail("out of memory");
    smoke->Effects[0]->FadeOut = 1;
    smoke->Effects[0]->Emitting = 1;

    strcpy(alphaText, "glAlphaFunc(GL_GREATER,0.01);"); /* zeros after it fill the buffer */

    alphaLine = krelAddTextSprite(NULL, 0);
    if (!alphaLine) return Fail("out of memory");
    alphaLine->Font = font;
    alphaLine->X = 2.8f;
    alphaLine->Y = 2.3f;
    alphaLine->CharWidth = 0.2f;
    alphaLine->CharHeight = 0.1f;
    alphaLine->Text = alphaText;
    alphaLine->Length = TEXT_SIZE;

    fpsLine = krelAddTextSprite(NULL, 0);
    if (!fpsLine) return Fail("out of memory");
    fpsLine->Font = font;
    fpsLine->X = 0.2f;
    fpsLine->Y = 0.2f;
    fpsLine->CharWidth = 0.3f;
    fpsLine->CharHeight = 0.2f;
    fpsLine->ColorG = 0.5f; /* light red */
    fpsLine->ColorB = 0.5f;

    mainPort = krelGetMainOutPort();

    krelStart();
    return 0;
}
