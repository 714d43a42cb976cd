// Prints the X server's current pointer, as XFixes reports it, every
// INTERVAL seconds for SECONDS seconds (default: once):
//   x_cursor [INTERVAL SECONDS]
// One line per sample: seconds since start, the cursor's serial, its name
// ("-" when it has none), size, hot spot and a checksum of its pixels, so that
// a script can tell the wait cursor from the arrow.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    const double interval = argc > 1 ? std::atof(argv[1]) : 0;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_cursor: cannot open the display \"%s\"\n", XDisplayName(nullptr));
        return 1;
    }
    int event = 0;
    int error = 0;
    if (!XFixesQueryExtension(display, &event, &error)) {
        std::fprintf(stderr, "x_cursor: the display has no XFixes extension\n");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    while (true) {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
            unsigned long sum = 0;
            for (int i = 0; i < image->width * image->height; ++i)
                sum = sum * 31 + image->pixels[i];
            std::printf("%.2f %lu %s %dx%d %d,%d %08lx\n", now, image->cursor_serial,
                        image->name && *image->name ? image->name : "-", image->width, image->height, image->xhot,
                        image->yhot, sum & 0xffffffffUL);
            std::fflush(stdout);
            XFree(image);
        }
        if (now + interval > seconds)
            break;
        std::this_thread::sleep_for(std::chrono::duration<double>(interval));
    }
    XCloseDisplay(display);
    return 0;
}
