/* A host that loads the engine at run time, starts it with timers, tears it down with
   krelDestroy and unloads the library: no engine thread may run afterwards (it would run
   code that is no longer mapped), and X errors of the host's own connection reach the host's
   handler again, not one of the unloaded library. Exit status 0 when the process gets
   through. */
#include "kestrel.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

static void Tick(uint32_t elapsed) {
    (void)elapsed;
}

static int g_hostErrors = 0;
static int HostErrorHandler(Display* dpy, XErrorEvent* e) {
    (void)dpy;
    (void)e;
    ++g_hostErrors;
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) return 2;
    XSetErrorHandler(HostErrorHandler);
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
    /* A request on a window that does not exist. */
    XWindowAttributes attrs;
    XGetWindowAttributes(dpy, (Window)1, &attrs);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    if (g_hostErrors != 1) {
        printf("the host's X error handler saw %d errors\n", g_hostErrors);
        return 1;
    }
    printf("unloaded cleanly\n");
    return 0;
}
