/* Moving a sprite with the keys: a ship steered by the arrow keys over a field of stars, kept
   inside the window. Escape or closing the window ends it.

   The ship moves in the input callback, which the engine calls once per input period (the
   Interval argument of krelInit, here 10 ms) with the engine milliseconds since its previous
   call, so its speed does not depend on the frame rate. Its image is drawn into memory and
   uploaded with krelAddDirectTexture; krelAddTexture reads one from a file the same way. */
#include <stdlib.h>

#include "kestrel.h"
#include "kestrel_platform.h"

#define SHIP_PIXELS 64 /* the ship's image is SHIP_PIXELS x SHIP_PIXELS */
#define STARS 60
#define SPEED 0.0015f /* world units per millisecond: 1.5 units per second */

static PEasySprite ship;

/* A ship pointing up: a light triangle with a blue stripe, transparent around it. */
static PTexture MakeShipTexture(void) {
    static uint8_t pixels[SHIP_PIXELS * SHIP_PIXELS * 4];
    for (int row = 0; row < SHIP_PIXELS; ++row) {
        int y = SHIP_PIXELS - 1 - row; /* rows are stored bottom to top; y counts from the top */
        for (int x = 0; x < SHIP_PIXELS; ++x) {
            uint8_t* p = &pixels[(row * SHIP_PIXELS + x) * 4];
            int fromMiddle = abs(2 * x + 1 - SHIP_PIXELS); /* in half pixels */
            /* Widens by a pixel each row; the image's edge rows stay clear, or filtering
               would blend the other edge into them (the texture repeats). */
            int inside = fromMiddle <= y && y > 0 && y < SHIP_PIXELS - 1;
            int stripe = fromMiddle < 8;
            p[0] = stripe ? 60 : 230;
            p[1] = stripe ? 140 : 230;
            p[2] = 255;
            p[3] = inside ? 255 : 0;
        }
    }
    return krelAddDirectTexture(pixels, sizeof pixels, SHIP_PIXELS, SHIP_PIXELS, 32, tfLinear,
                                tmModulate, tcqNone, 1);
}

/* Moves the ship while arrow keys are held, and ends the program on an Escape tap. */
static void OnInputs(uint32_t elapsed) {
    const uint8_t* keys = krelGetInputs()->Keys; /* bit 7: the key is down now */
    float step = SPEED * (float)elapsed;
    if (keys[VK_LEFT] & 0x80) ship->X -= step;
    if (keys[VK_RIGHT] & 0x80) ship->X += step;
    if (keys[VK_UP] & 0x80) ship->Y -= step; /* y grows downwards */
    if (keys[VK_DOWN] & 0x80) ship->Y += step;
    /* The world of the main out port is 4 x 3 units whatever the window's size. */
    if (ship->X < 0) ship->X = 0;
    if (ship->X > 4 - ship->Width) ship->X = 4 - ship->Width;
    if (ship->Y < 0) ship->Y = 0;
    if (ship->Y > 3 - ship->Height) ship->Y = 3 - ship->Height;
    /* Bit 0: pressed since the last query, so a short tap between two periods is not missed. */
    if (krelGetAsyncKeyState(VK_ESCAPE) & 1) krelExit();
}

int main(void) {
    TCallProcs procs = {NULL, NULL, (void*)OnInputs, NULL};
    if (!krelInit(optInputsTimer | optVSync, &procs, 40, 40, 640, 480, "Moving a sprite", 10))
        return 1;
    krelSetClearColor(0.02f, 0.02f, 0.1f);

    /* Stars on layer 0, untextured easy sprites (white quads); the ship above them on layer 1. */
    srand(7);
    for (int i = 0; i < STARS; ++i) {
        PEasySprite star = krelAddEasySprite(4.0f * rand() / RAND_MAX, 3.0f * rand() / RAND_MAX, 0);
        if (!star) return 1;
        star->Width = star->Height = 0.01f + 0.02f * rand() / RAND_MAX;
    }
    ship = krelAddEasySprite(1.75f, 1.25f, 1);
    if (!ship) return 1;
    ship->Texture = MakeShipTexture();

    krelStart(); /* returns once the window is gone; the engine has freed every record */
    return 0;
}
