#include "util/win32/Win32Windowing.h"

#include <utility>

#include "util/line_breaks.h"
#include "util/win32/wide_text.h"

namespace util {

namespace {

std::wstring WithWindowsLineBreaks(const std::string& text) {
    std::wstring out;
    for (const wchar_t c : Wide(WithLineFeeds(text))) {
        if (c == L'\n')
            out += L'\r';
        out += c;
    }
    return out;
}

void ShowCursor(LPCWSTR cursor) { SetCursor(LoadCursorW(nullptr, cursor)); }

// Paints now what is due in `window` and its controls: the thread is at work
// and dispatches no WM_PAINT of its own.
void PaintNow(HWND window) { RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

}  // namespace

Win32Windowing::Win32Windowing(HWND owner, StatusSink statusLine)
    : owner_(owner), statusLine_(std::move(statusLine)) {}

BoxAnswer Win32Windowing::MsgBox(const std::string& text, BoxStyle style, const std::string& title) {
    // The styles are the system's MB_ flags: 33 = MB_OKCANCEL | MB_ICONQUESTION,
    // 48 = MB_OK | MB_ICONEXCLAMATION, 64 = MB_OK | MB_ICONINFORMATION.
    const int answer = MessageBoxW(owner_, WithWindowsLineBreaks(text).c_str(), Wide(title).c_str(),
                                   static_cast<UINT>(style) | MB_APPLMODAL);
    // The box showed the arrow; the work goes on under the hourglass.
    if (busy_)
        ShowCursor(IDC_WAIT);
    PaintNow(owner_);
    return answer == IDOK ? BoxAnswer::Ok : BoxAnswer::Cancel;
}

void Win32Windowing::SetPointer(Pointer pointer) {
    busy_ = pointer == Pointer::Hourglass;
    if (busy_) {
        ShowCursor(IDC_WAIT);
        return;
    }
    MSG dropped;
    while (PeekMessageW(&dropped, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
           PeekMessageW(&dropped, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        // PeekMessage hands out WM_QUIT whatever the filter: it is not input.
        if (dropped.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(dropped.wParam));
            break;
        }
    }
    ShowCursor(IDC_ARROW);
}

void Win32Windowing::SetStatusLine(const std::string& text) {
    if (statusLine_)
        statusLine_(Wide(text));
}

void Win32Windowing::ShowPanelProgress(std::size_t /*visited*/, std::size_t /*filled*/) { ShowWorking(); }

void Win32Windowing::ShowWorking() {
    PaintNow(owner_);
    // A look at the queue that takes nothing from it (the filter matches no
    // message): Windows calls a program hung, and ghosts its window, when it
    // has not looked for five seconds. The input stays queued, to be dropped.
    MSG none;
    PeekMessageW(&none, nullptr, WM_APP + 0x3FFF, WM_APP + 0x3FFF, PM_NOREMOVE);
}

}  // namespace util
