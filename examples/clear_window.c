/* The smallest KestrelLib program: a window cleared to a colour, running until it is closed
   or Escape is pressed. Written in C to show the interface is plain C.
   Usage: krel_clear_example [seconds]  (with seconds > 0 it also ends by itself) */
#include <stdio.h>
#include <stdlib.h>

#include "kestrel.h"
#include "kestrel_platform.h"

/* Once per input period: ends on Escape, down now or pressed since the last look (a quick tap
   goes down and up between two looks). */
static void OnInputs(uint32_t elapsed) {
    (void)elapsed;
    if (krelGetAsyncKeyState(VK_ESCAPE) != 0) krelExit();
}

/* Ends the run when the example's time is up. */
static void OnTimeUp(uint32_t elapsed) {
    (void)elapsed;
    krelExit();
}

int main(int argc, char** argv) {
    long seconds = argc > 1 ? strtol(argv[1], NULL, 10) : 0;
    TCallProcs procs = {NULL, NULL, (void*)OnInputs, NULL};
    if (!krelInit(optInputsTimer | optVSync, &procs, 40, 40, 640, 480, "KestrelLib example", 20)) {
        fprintf(stderr, "KestrelLib example: no window (krel.log says why)\n");
        return 1;
    }
    krelSetClearColor(0.15f, 0.35f, 0.65f);
    if (seconds > 0) krelAddTimer(0, OnTimeUp, (uint32_t)(seconds * 1000));
    krelStart();
    printf("KestrelLib example ended\n");
    return 0;
}
