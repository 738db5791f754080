// Helpers of the tests that run a whole program (a demo) and watch it from outside through the
// X server: its window by title, what the window shows, the program's end. Include after
// GoogleTest: Xlib defines macros (None, Bool) that clash with its names.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <thread>

namespace krel::testing {

// The top-level window named `name`, 0 when there is none (yet).
inline Window FindWindow(Display* display, const char* name) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(display, children[i], &title) && title) {
            if (std::strcmp(title, name) == 0) found = children[i];
            XFree(title);
        }
    }
    if (children) XFree(children);
    return found;
}

// True when the window is mapped and shown.
inline bool Viewable(Display* display, Window window) {
    XWindowAttributes attrs;
    return window && XGetWindowAttributes(display, window, &attrs) && attrs.map_state == IsViewable;
}

// What a window shows: its contents read from the X server, pixels as 0xRRGGBB.
struct Shot {
    XImage* image = nullptr;
    Shot() = default;
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    ~Shot() {
        if (image) XDestroyImage(image);
    }
    // Reads width x height pixels from the window's top left; false when that failed.
    bool Take(Display* display, Window window, int width, int height) {
        if (image) XDestroyImage(image);
        image =
            XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        return image != nullptr;
    }
    uint32_t At(int x, int y) const { return uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF; }
};

// True when the child `pid` has ended (it is left to be waited for).
inline bool Ended(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

// Waits up to `seconds` for the child `pid` to end and returns its wait status; a child still
// running then is killed and -1 returned.
inline int WaitForEnd(pid_t pid, double seconds) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + duration<double>(seconds);
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) return status;
        if (ended < 0) return -1;
        if (steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

} // namespace krel::testing
