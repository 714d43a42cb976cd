/*
 * Watches the raw X11 events that Qt receives and calls back when one asks the given window to
 * close. The constructor looks up the two atoms that mark such a message and installs the filter
 * only if it got both. The filter never consumes an event. The window is held by reference, so it
 * must outlive this object.
 */
#include "util/qt/close_requests.h"

#include <QCoreApplication>
#include <QWidget>
#include <utility>

#ifdef HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "util/qt/x11_connection.h"
#endif

namespace util {

#ifdef HAVE_XCB

namespace {

// Creates the name if the server lacks it; 0, no valid atom, stands for failure.
std::uint32_t Atom(xcb_connection_t* x11, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        x11, xcb_intern_atom(x11, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

}  // namespace

#endif

CloseRequests::CloseRequests(const QWidget& window, std::function<void()> requested)
    : window_(window), requested_(std::move(requested)) {
#ifdef HAVE_XCB
    if (xcb_connection_t* x11 = X11Connection()) {
        protocols_ = Atom(x11, "WM_PROTOCOLS");
        deleteWindow_ = Atom(x11, "WM_DELETE_WINDOW");
    }
#endif
    if (protocols_ && deleteWindow_)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

CloseRequests::~CloseRequests() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CloseRequests::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
#ifdef HAVE_XCB
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, as these are: 0xA1 becomes 0x21, a client
    // message.
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // internalWinId() is 0 before the native window exists and, unlike winId(), does not create
    // it.
    if (client->format == 32 && client->type == protocols_ && client->data.data32[0] == deleteWindow_ &&
        window_.internalWinId() && client->window == static_cast<xcb_window_t>(window_.internalWinId()))
        requested_();
#else
    (void)eventType;
    (void)message;
#endif
    return false;  // Qt handles it as ever
}

}  // namespace util
