/* Particles and an explosion with a fade: a fountain of sparks that an emission callback
   feeds, and an explosion wherever the left button is pressed (Space: somewhere at random),
   with a bright flash that fades out and a short shake of the view. Escape or closing the
   window ends it.

   Effects hang in the effect slots of a sprite and are drawn with it; here the owner is a
   user object that draws nothing itself. Particle positions are world coordinates. */
#include <stdlib.h>

#include "kestrel.h"
#include "kestrel_platform.h"

#define SPARKS 300
#define BURST 200

static PEffect fountain, burst;

static float Random(float from, float to) {
    return from + (to - from) * (float)rand() / (float)RAND_MAX;
}

/* Called every emission interval while the fountain is Emitting: starts the next spark of the
   pool at the bottom middle, flying up and falling back (Accel is per millisecond squared). */
static void OnEmit(TParticle* sparks, uint32_t count, uint32_t now, uint32_t* next) {
    TParticle* p = &sparks[*next];
    p->Alive = 1;
    p->BirthTime = now;
    p->Life = 1500;
    p->Pos = krelPoint(2, 2.9f);
    p->Velocity = krelPoint(Random(-0.0004f, 0.0004f), Random(-0.0026f, -0.002f));
    p->Accel = krelPoint(0, 0.0000022f);
    *next = (*next + 1) % count; /* the oldest spark's slot is reused */
}

/* An explosion at (x, y): BURST particles flying apart and growing, a flash, a shake. */
static void Explode(float x, float y) {
    krelMakeExplode(burst, 1200, 300, BURST, 0.0007f, 0.0003f, 0.001f, krelPoint(x, y));
    krelMakeFadeEffect(400, krelColor(1, 1, 0.8f, 0.7f), krelColor(1, 1, 0.8f, 0), NULL);
    krelMakeShakeEffect(500, 4, 0.04f, 0.03f, 1);
}

static int32_t OnMessage(uint32_t msg, int32_t wParam, int32_t lParam) {
    float x, y;
    (void)wParam;
    if (msg == WM_LBUTTONDOWN) {
        krelGetWorldCoord((int16_t)(lParam & 0xFFFF), (int16_t)(lParam >> 16), &x, &y);
        Explode(x, y);
    }
    return 0;
}

static void OnInputs(uint32_t elapsed) {
    (void)elapsed;
    if (krelGetAsyncKeyState(VK_SPACE) & 1) Explode(Random(0.5f, 3.5f), Random(0.5f, 2.5f));
    if (krelGetAsyncKeyState(VK_ESCAPE) & 1) krelExit();
}

int main(void) {
    TCallProcs procs = {(void*)OnMessage, NULL, (void*)OnInputs, NULL};
    PUserObject owner;
    if (!krelInit(optInputsTimer | optVSync, &procs, 40, 40, 640, 480, "Explosion", 20)) return 1;
    krelSetClearColor(0.05f, 0.05f, 0.08f);

    /* Without a texture particles are hexagons of half-size Size, CenterColor in the middle
       and EdgeColor at the rim. The fountain emits one spark every 10 ms. */
    fountain = krelAddParticles(OnEmit, NULL, 0.025f, 10, SPARKS, 0, NULL);
    burst = krelAddParticles(NULL, NULL, 0.04f, 1000, BURST, 0, NULL);
    owner = krelAddUserObject(0, NULL);
    if (!fountain || !burst || !owner) return 1;
    fountain->CenterColor = krelColor(0.8f, 0.9f, 1, 1);
    fountain->EdgeColor = krelColor(0.2f, 0.4f, 1, 0);
    fountain->FadeOut = 1; /* a particle's alpha falls with the part of its life used */
    fountain->Emitting = 1;
    burst->FadeOut = 1; /* its colours stay the default yellow to orange */
    owner->UseEffects = 1;
    owner->Effects[0] = fountain;
    owner->Effects[1] = burst;

    krelStart();
    return 0;
}
