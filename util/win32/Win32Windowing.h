// The windowing operations on the Windows API, for the window program.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "util/windowing.h"

namespace util {

class Win32Windowing : public Windowing {
public:
    using StatusSink = std::function<void(const std::wstring&)>;

    // Boxes are owned by `owner` (the main window), which they disable while
    // open; status texts go to `statusLine`, which paints them at once.
    Win32Windowing(HWND owner, StatusSink statusLine);

    // The system's message box, its style value being the system's own
    // flags; line breaks become CR LF. When it returns, the window is drawn
    // again where the box lay.
    BoxAnswer MsgBox(const std::string& text, BoxStyle style, const std::string& title) override;
    // The hourglass shows at once and stays while the thread works; the
    // window answers WM_SETCURSOR with it while Busy(). Back to the default,
    // the mouse and key input that came in meanwhile is dropped.
    void SetPointer(Pointer pointer) override;
    void SetStatusLine(const std::string& text) override;
    // The window shows no count; during the long work it paints what is due
    // (where the confirmation box lay, what another window uncovered) and
    // tells Windows that it is not hung.
    void ShowPanelProgress(std::size_t visited, std::size_t filled) override;
    void ShowWorking() override;

    bool Busy() const { return busy_; }

private:
    HWND owner_;
    StatusSink statusLine_;
    bool busy_ = false;
};

}  // namespace util
