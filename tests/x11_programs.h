// Helpers of the tests that run a whole program (a demo) and watch it from outside through the
// X server: the program in a child process that never outlives the test, its window by title,
// what the window shows, the program's end. Include after GoogleTest: Xlib defines macros (None,
// Bool) that clash with its names.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace krel::testing {

// Windows of other programs come and go while a test looks at them: a request about a window
// that is gone fails (the call reports it) instead of ending the test process, as Xlib's
// default handler would. Installed by every helper here that asks about a window.
inline int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}
inline void TolerateVanishedWindows() {
    static const bool installed = (XSetErrorHandler(IgnoreXError), true);
    (void)installed;
}

// Runs `child` (which execs a program) in a child process that the system ends when the test
// process ends, whatever way it ends. Returns the child's id, -1 when none could be started.
template <typename Child>
pid_t StartChild(Child child) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(126);
        child();
        _exit(127);
    }
    return pid;
}

// A child process that is killed and waited for when the test leaves it running.
struct ChildGuard {
    pid_t pid = -1;
    explicit ChildGuard(pid_t p) : pid(p) {}
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;
    ~ChildGuard() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A window's title as UTF-8 (_NET_WM_NAME), "" when it has none.
inline std::string Utf8Title(Display* display, Window window) {
    TolerateVanishedWindows();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::string title;
    if (XGetWindowProperty(display, window, name, 0, 256, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return title;
}

// The top-level window named `name` (its WM_NAME, or its UTF-8 title for names beyond Latin-1),
// 0 when there is none (yet).
inline Window FindWindow(Display* display, const char* name) {
    TolerateVanishedWindows();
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
        if (!found && Utf8Title(display, children[i]) == name) found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// Asks the window to close, as a window manager does when its close box is clicked.
inline void AskToClose(Display* display, Window window) {
    TolerateVanishedWindows();
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
}

// True when the window is mapped and shown.
inline bool Viewable(Display* display, Window window) {
    TolerateVanishedWindows();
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
        TolerateVanishedWindows();
        if (image) XDestroyImage(image);
        image = nullptr;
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
