/* Frame animation from a sheet: one image holds the eight frames of a spinning coin in a 4 x 2
   grid; three animated sprites play it, one looping forwards, one backwards at half the speed,
   and one that plays the frames once each time Space is tapped. The sheet itself is shown
   below them. Escape or closing the window ends it. */
#include <math.h>

#include "kestrel.h"
#include "kestrel_platform.h"

#define CELL 64 /* a frame is CELL x CELL pixels */
#define COLUMNS 4
#define ROWS 2
#define FRAMES (COLUMNS * ROWS)

static PAnimSprite flipper;

/* Draws frame `frame` into its cell of the sheet (RGBA, rows bottom to top): the coin turned
   by frame/FRAMES of half a turn, its face gold and its back darker. Frame 0 is the top-left
   cell; frames run along a row, then down the rows. */
static void DrawFrame(uint8_t* sheet, int frame) {
    const double pi = 3.14159265358979;
    double turn = cos(frame * pi / FRAMES); /* 1 facing, 0 edge-on, negative: the back */
    double halfWidth = 26 * fmax(fabs(turn), 0.08), halfHeight = 26;
    int left = frame % COLUMNS * CELL, top = frame / COLUMNS * CELL;
    for (int y = 0; y < CELL; ++y)
        for (int x = 0; x < CELL; ++x) {
            int row = ROWS * CELL - 1 - (top + y); /* stored rows run bottom to top */
            uint8_t* p = &sheet[(row * COLUMNS * CELL + left + x) * 4];
            double dx = (x + 0.5 - CELL / 2) / halfWidth, dy = (y + 0.5 - CELL / 2) / halfHeight;
            double r = dx * dx + dy * dy;
            double shade = turn >= 0 ? 1.0 : 0.7;
            if (r < 0.55) shade *= 0.85; /* the inner disc, a little darker than the rim */
            p[0] = (uint8_t)(255 * shade);
            p[1] = (uint8_t)(200 * shade);
            p[2] = (uint8_t)(40 * shade);
            p[3] = r <= 1 ? 255 : 0; /* the cell's margin stays transparent */
        }
}

/* An animated sprite showing the sheet's frames FirstFrame..LastFrame, one every `delay` ms. */
static PAnimSprite AddCoin(PTexture sheet, float x, TAnimType play, int32_t delay) {
    PAnimSprite coin = krelAddAnimSprite(x, 0.4f, 0);
    if (!coin) return NULL;
    coin->Texture = sheet;
    coin->Width = coin->Height = 0.8f;
    coin->FramesX = COLUMNS;
    coin->FramesY = ROWS;
    coin->FirstFrame = 0;
    coin->LastFrame = FRAMES - 1;
    coin->AnimType = play;
    coin->FrameDelay = delay; /* engine milliseconds: the animation stops while paused */
    return coin;
}

/* Space replays the third coin's frames once; Escape ends the program. */
static void OnInputs(uint32_t elapsed) {
    (void)elapsed;
    if (krelGetAsyncKeyState(VK_SPACE) & 1) flipper->Frame = flipper->FirstFrame;
    if (krelGetAsyncKeyState(VK_ESCAPE) & 1) krelExit();
}

int main(void) {
    static uint8_t pixels[COLUMNS * CELL * ROWS * CELL * 4];
    TCallProcs procs = {NULL, NULL, (void*)OnInputs, NULL};
    PTexture sheet;
    PEasySprite whole;
    if (!krelInit(optInputsTimer | optVSync, &procs, 40, 40, 640, 480, "Sprite sheet", 20))
        return 1;
    krelSetClearColor(0.15f, 0.2f, 0.3f);

    for (int frame = 0; frame < FRAMES; ++frame)
        DrawFrame(pixels, frame);
    sheet = krelAddDirectTexture(pixels, sizeof pixels, COLUMNS * CELL, ROWS * CELL, 32, tfLinear,
                                 tmModulate, tcqNone, 1);

    if (!AddCoin(sheet, 0.4f, atLoopForward, 80) || !AddCoin(sheet, 1.6f, atLoopBack, 160))
        return 1;
    flipper = AddCoin(sheet, 2.8f, atOneForward, 40);
    if (!flipper) return 1;
    flipper->Frame = flipper->LastFrame; /* at rest until Space */

    /* The whole sheet, as a plain easy sprite: 4 x 2 cells drawn 2 x 1 units. */
    whole = krelAddEasySprite(1.0f, 1.7f, 0);
    if (!whole) return 1;
    whole->Texture = sheet;
    whole->Width = 2.0f;
    whole->Height = 1.0f;

    krelStart();
    return 0;
}
