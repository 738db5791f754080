/* A host that loads the engine at run time, starts it with timers, tears it down with
   krelDestroy and unloads the library: no engine thread may run afterwards (it would run
   code that is no longer mapped). Exit status 0 when the process gets through. */
#include "kestrel.h"

#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

static void Tick(uint32_t elapsed) {
    (void)elapsed;
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        printf("cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    uint32_t (*init)(uint16_t, PCallProcs, int32_t, int32_t, int32_t, int32_t, const char*,
                     uint32_t) =
        (uint32_t(*)(uint16_t, PCallProcs, int32_t, int32_t, int32_t, int32_t, const char*,
                     uint32_t))dlsym(lib, "krelInit");
    int32_t (*addTimer)(uint8_t, TTimer_proc, uint32_t) =
        (int32_t(*)(uint8_t, TTimer_proc, uint32_t))dlsym(lib, "krelAddTimer");
    void (*destroy)(void) = (void (*)(void))dlsym(lib, "krelDestroy");
    if (!init || !addTimer || !destroy) return 2;
    TCallProcs procs = {NULL, NULL, (void*)Tick, NULL};
    init(optNoLog | optInputsTimer, &procs, 0, 0, 100, 80, "dlclose", 300);
    addTimer(0, Tick, 300);
    addTimer(1, Tick, 300);
    destroy();
    dlclose(lib);
    /* Long enough for any timer thread left behind to wake up in unmapped code. */
    struct timespec wait = {0, 500 * 1000000L};
    nanosleep(&wait, NULL);
    printf("unloaded cleanly\n");
    return 0;
}
