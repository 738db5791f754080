/* A game that returns from main right after krelStart: when the loop ends, no engine thread
   may be left running (timer threads sleeping long intervals included), so nothing of the
   engine runs while the process exits. Exit status 0 when that holds. */
#include "kestrel.h"

#include <dirent.h>
#include <stdio.h>

static int frames = 0;
static void EndAtThirdFrame(uint8_t port) {
    (void)port;
    if (++frames == 3) krelExit();
}
static void Inputs(uint32_t elapsed) {
    (void)elapsed;
}
static void Tick(uint32_t elapsed) {
    (void)elapsed;
}

static int ThreadCount(void) {
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    for (struct dirent* e = readdir(dir); e; e = readdir(dir))
        if (e->d_name[0] != '.') ++count;
    closedir(dir);
    return count;
}

int main(void) {
    TCallProcs procs = {NULL, (void*)EndAtThirdFrame, (void*)Inputs, NULL};
    krelInit(optNoLog | optInputsTimer, &procs, 0, 0, 120, 90, "return after start", 60000);
    const int withTimers = (krelAddTimer(0, Tick, 60000) >= 0) ? ThreadCount() : -1;
    krelStart();
    const int after = ThreadCount();
    if (withTimers < 0 || after != withTimers - 2) {
        printf("engine threads still running: %d threads with the timers, %d after the loop\n",
               withTimers, after);
        return 1;
    }
    printf("returned cleanly\n");
    return 0;
}
