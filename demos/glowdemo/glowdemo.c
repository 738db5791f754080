/* Glow demo, on the legacy build of KestrelLib: a light bulb takes the place of the mouse
   pointer over a brick wall, and glows while the left mouse button is held. Closing the window
   ends it. Its images, S_S_Bulb.tga and S_S_Brckrgh.bmp, lie beside the program. */
#include "kestrel_legacy.h"

#include <limits.h>
#include <string.h>
#include <unistd.h>

static TCallProcs procs;
static PTexture texture; /* the bulb's, then the wall's (the bulb sprite keeps its own) */
static PEffect glow;
static PSpriteEx bulb;
static PSpriteEx wall;
static PInputs inputs;

/* Every 10 ms: the glow while the device mouse's left button is down, and the bulb's centre on
   the pointer. */
static void InputsProc(uint32_t elapsed) {
    float wx = 0, wy = 0;
    (void)elapsed;
    bulb->Effects[0] = inputs->DIMouseLeft ? glow : NULL;
    krelGetWorldCoord((int16_t)inputs->MouseX, (int16_t)inputs->MouseY, &wx, &wy);
    bulb->X = wx - 0.15f;
    bulb->Y = wy - 0.25f;
}

/* The images are named relative to the program's own directory, wherever it is started from. */
static void EnterProgramDirectory(void) {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    char* slash;
    if (length <= 0) return;
    path[length] = '\0';
    slash = strrchr(path, '/');
    if (!slash) return;
    *slash = '\0';
    if (chdir(path[0] ? path : "/") != 0) return;
}

int main(void) {
    EnterProgramDirectory();
    procs[2] = (void*)InputsProc;
    /* 0x84: the system pointer hidden; the input timer with the device mouse polled. */
    krelInit(0x84, &procs, 0, 0, 500, 350, "Кликай мышкой!", 10);

    texture = krelAddTexture("S_S_Bulb.tga", 1, 1, tmReplace);
    glow = krelAddLuminescenceEffect(32, 1.0f, krelColor(1.0f, 0.9f, 0.5f, 0.5f),
                                     krelColor(1.0f, 0.9f, 0.5f, 0.0f));
    bulb = krelAddSpriteEx(1.5f, 1.0f);
    if (!glow || !bulb) return 1;
    bulb->Width = 0.3f;
    bulb->Height = 0.5f;
    bulb->ZLevel = 1;
    bulb->UseEffects = 1;
    bulb->Effects[0] = glow;
    bulb->Texture = texture;

    /* The wall covers the whole 4 x 3 world, its bricks repeated 4 times across and 3 down. */
    texture = krelAddTexture("S_S_Brckrgh.bmp", 1, 0, tmReplace);
    wall = krelAddSpriteEx(0.0f, 0.0f);
    if (!wall) return 1;
    wall->Width = 4.0f;
    wall->Height = 3.0f;
    wall->Texture = texture;
    wall->TexWidth = 4.0f;
    wall->TexHeight = 3.0f;

    inputs = krelGetInputs();
    krelStart();
    return 0;
}
