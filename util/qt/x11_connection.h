// The application's connection to the X server, where Qt runs on X11.
#pragma once

#include <xcb/xcb.h>

namespace util {

// Null on another platform (offscreen) or before the application exists.
xcb_connection_t* X11Connection();

}  // namespace util
