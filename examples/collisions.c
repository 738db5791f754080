/* Collisions with the push-out vector: a blue ball follows the mouse pointer and shoves the
   orange balls out of its way; they shove each other too and stay inside the window. A ball
   that was hit glows yellow for a moment. Escape or closing the window ends it.

   krelCollideSpritesSpheres2 tells whether two centres are nearer than a distance and gives
   the move of the second sprite that puts them exactly that far apart: adding it to the
   second sprite's position resolves the overlap. */
#include <math.h>

#include "kestrel.h"
#include "kestrel_platform.h"

#define DISC_PIXELS 64
#define BALLS 10
#define RADIUS 0.2f          /* every ball's radius, world units */
#define PLAYER_SPEED 0.0025f /* world units per millisecond */
#define GLOW_MS 300

static PSpriteEx player, balls[BALLS];
static uint32_t glow[BALLS];              /* ms of glow left after a hit */
static float targetX = 2, targetY = 1.5f; /* where the pointer is, world units */
static uint32_t* engineStep;              /* the engine clock's FrameStep (krelGetTimes) */

/* A white disc with a soft edge, transparent around it; sprites tint it with their Color. */
static PTexture MakeDiscTexture(void) {
    static uint8_t pixels[DISC_PIXELS * DISC_PIXELS * 4];
    for (int y = 0; y < DISC_PIXELS; ++y)
        for (int x = 0; x < DISC_PIXELS; ++x) {
            uint8_t* p = &pixels[(y * DISC_PIXELS + x) * 4];
            float dx = x + 0.5f - DISC_PIXELS / 2, dy = y + 0.5f - DISC_PIXELS / 2;
            float edge = DISC_PIXELS / 2 - 1 - sqrtf(dx * dx + dy * dy); /* pixels inside */
            p[0] = p[1] = p[2] = 255;
            p[3] = edge >= 1 ? 255 : edge <= 0 ? 0 : (uint8_t)(255 * edge);
        }
    return krelAddDirectTexture(pixels, sizeof pixels, DISC_PIXELS, DISC_PIXELS, 32, tfLinear,
                                tmModulate, tcqNone, 1);
}

static PSpriteEx AddBall(PTexture disc, float centreX, float centreY, uint8_t layer) {
    PSpriteEx ball = krelAddSpriteEx(centreX - RADIUS, centreY - RADIUS, layer);
    if (!ball) return NULL;
    ball->Texture = disc;
    ball->Width = ball->Height = 2 * RADIUS;
    return ball;
}

/* Moves a sprite by a push-out vector and keeps it inside the 4 x 3 world. Sprites whose
   centres coincide get a push of (0, 0), since no direction leads out: any will do. */
static void Push(PSpriteEx ball, TKrelPoint push) {
    if (push.x == 0 && push.y == 0) push.x = 2 * RADIUS;
    ball->X = fminf(fmaxf(ball->X + push.x, 0), 4 - ball->Width);
    ball->Y = fminf(fmaxf(ball->Y + push.y, 0), 3 - ball->Height);
}

/* The pointer's position comes with every mouse message, in client pixels; the main out port
   converts it into world units. */
static int32_t OnMessage(uint32_t msg, int32_t wParam, int32_t lParam) {
    (void)wParam;
    if (msg == WM_MOUSEMOVE)
        krelGetWorldCoord((int16_t)(lParam & 0xFFFF), (int16_t)(lParam >> 16), &targetX, &targetY);
    return 0;
}

/* Once per frame, after it was drawn: the game's step, by the engine milliseconds it took. */
static void OnFrame(uint8_t outPort) {
    float step = (float)*engineStep;
    float dx = targetX - (player->X + RADIUS), dy = targetY - (player->Y + RADIUS);
    float distance = sqrtf(dx * dx + dy * dy), reach = PLAYER_SPEED * step;
    TKrelPoint push;
    (void)outPort;
    if (distance > reach) dx *= reach / distance, dy *= reach / distance;
    player->X += dx;
    player->Y += dy;

    for (int i = 0; i < BALLS; ++i) {
        /* Two balls touch when their centres are nearer than two radii. */
        if (krelCollideSpritesSpheres2(player, balls[i], 2 * RADIUS, &push)) {
            Push(balls[i], push);
            glow[i] = GLOW_MS;
        }
        for (int j = i + 1; j < BALLS; ++j)
            if (krelCollideSpritesSpheres2(balls[i], balls[j], 2 * RADIUS, &push)) {
                /* Each ball moves half the way. */
                Push(balls[j], krelPoint(push.x / 2, push.y / 2));
                Push(balls[i], krelPoint(-push.x / 2, -push.y / 2));
            }
        glow[i] = glow[i] > step ? glow[i] - (uint32_t)step : 0;
        balls[i]->Color = glow[i] ? krelColor(1, 0.9f, 0.2f, 1) : krelColor(1, 0.45f, 0.1f, 1);
    }
}

static void OnInputs(uint32_t elapsed) {
    (void)elapsed;
    if (krelGetAsyncKeyState(VK_ESCAPE) & 1) krelExit();
}

int main(void) {
    TCallProcs procs = {(void*)OnMessage, (void*)OnFrame, (void*)OnInputs, NULL};
    PTexture disc;
    uint32_t* engineTime;
    if (!krelInit(optInputsTimer | optVSync, &procs, 40, 40, 640, 480, "Collisions", 20)) return 1;
    krelSetClearColor(0.1f, 0.12f, 0.1f);
    krelGetTimes(&engineTime, &engineStep);

    disc = MakeDiscTexture();
    /* The orange balls in a ring about the middle, the player in the middle above them. */
    for (int i = 0; i < BALLS; ++i) {
        float a = 6.2831853f * i / BALLS;
        balls[i] = AddBall(disc, 2 + 1.1f * cosf(a), 1.5f + 1.1f * sinf(a), 0);
        if (!balls[i]) return 1;
    }
    player = AddBall(disc, 2, 1.5f, 1);
    if (!player) return 1;
    player->Color = krelColor(0.3f, 0.6f, 1, 1);

    krelStart();
    return 0;
}
