/* Asks an X11 window to close the way its close box does: a WM_PROTOCOLS message carrying
   WM_DELETE_WINDOW. Works without a window manager (the virtual X server runs none).
   Usage: x11_close_window WINDOW_ID   (decimal, or hexadecimal with 0x)
   Exit status: 0 when the message was sent, 1 without a display or for an unknown window,
   2 on a usage error. */
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    char* end = NULL;
    const unsigned long window = argc == 2 ? strtoul(argv[1], &end, 0) : 0;
    if (window == 0 || *end != '\0') {
        fprintf(stderr, "usage: x11_close_window WINDOW_ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x11_close_window: cannot open the X display\n");
        return 1;
    }
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window)window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    /* An unknown window ends the program through Xlib's error handler with status 1. */
    XSendEvent(display, (Window)window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
