/*
 * Works on the xcb connection that Qt itself holds; without HAVE_XCB, or when X11() gives null,
 * both functions do nothing.
 */
#include "util/qt/display_now.h"

#include <QGuiApplication>

#ifdef HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace util {

#ifdef HAVE_XCB

namespace {

xcb_connection_t* X11() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

void FlushDisplay() {
    if (xcb_connection_t* x11 = X11())
        xcb_flush(x11);
}

void SyncDisplay() {
    // The focus is of no interest: its reply arrives behind the events sent earlier.
    if (xcb_connection_t* x11 = X11())
        std::free(xcb_get_input_focus_reply(x11, xcb_get_input_focus(x11), nullptr));
}

#else

void FlushDisplay() {}
void SyncDisplay() {}

#endif

}  // namespace util
