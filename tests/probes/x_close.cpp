// Asks the window manager to close a window, as its title bar's close button
// does: a _NET_CLOSE_WINDOW request to the root window, which the manager
// turns into the WM_DELETE_WINDOW message that the program may honour.
//   x_close WINDOW        WINDOW: the X window id, decimal or 0x hex
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x_close WINDOW\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_close: cannot open the display \"%s\"\n", XDisplayName(nullptr));
        return 1;
    }
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = 2;  // from a pager or another tool, not the program itself
    const Status sent = XSendEvent(display, DefaultRootWindow(display), False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XSync(display, False);
    XCloseDisplay(display);
    return sent ? 0 : 1;
}
