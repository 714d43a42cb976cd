/*
 * Reaches the X server through Qt's own connection, so that flushing it also sends what Qt has
 * buffered there.
 */
#include "util/qt/display_now.h"

#include <QGuiApplication>

#ifdef HAVE_XCB
#include <cstdlib>

#include "util/qt/x11_connection.h"
#endif

namespace util {

#ifdef HAVE_XCB

xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

void FlushDisplay() {
    if (xcb_connection_t* x11 = X11Connection())
        xcb_flush(x11);
}

void SyncDisplay() {
    // The server answers in order, so events sent earlier arrive before this reply; its content is
    // unused.
    if (xcb_connection_t* x11 = X11Connection())
        std::free(xcb_get_input_focus_reply(x11, xcb_get_input_focus(x11), nullptr));
}

#else

void FlushDisplay() {}
void SyncDisplay() {}

#endif

}  // namespace util
