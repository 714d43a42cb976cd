// What the window asks of the display, done now rather than at the next turn
// of the event loop, for a window that keeps the thread while it works. On
// X11 Qt buffers its requests and reads events on its own; elsewhere these
// do nothing (the other platforms draw at once or have no screen).
#pragma once

namespace util {

// Sends the requests made so far (a new pointer, a box taken away, pixels
// painted) to the display.
void FlushDisplay();

// Sends the requests made so far and waits for the display's answer, so that
// every event it sent before (a click, a key, a close request) is in the
// application's queue.
void SyncDisplay();

}  // namespace util
