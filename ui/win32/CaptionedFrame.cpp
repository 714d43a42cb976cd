/*
 * Draws a group-box-like frame: a window class whose procedure paints an etched rectangle and sets
 * the window text into its top edge. Each frame keeps its font handle in its own extra window
 * bytes, while the caption colour is one variable shared by the whole class. A new font or text is
 * only stored and the frame invalidated; the next WM_PAINT reads both afresh.
 * RegisterCaptionedFrame has to run before the first frame is created.
 */
#include "ui/win32/CaptionedFrame.h"

#include <string>

namespace ui::win32 {

namespace {

// The class's extra window bytes: the caption's font.
constexpr int kFontSlot = 0;

COLORREF captionColourOfClass = RGB(0, 0, 0);

std::wstring WindowText(HWND window) {
    // One character more than the length, for the NUL that GetWindowTextW writes; the resize to
    // the returned count drops it again.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void Paint(HWND frame) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(frame, &paint);
    // Extra window bytes start as zero, so the stock font serves until a WM_SETFONT arrives.
    const auto font = reinterpret_cast<HFONT>(GetWindowLongPtrW(frame, kFontSlot));
    const HGDIOBJ previousFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);

    // The border runs through the middle of the caption's line.
    RECT border;
    GetClientRect(frame, &border);
    border.top += metrics.tmHeight / 2;
    DrawEdge(dc, &border, EDGE_ETCHED, BF_RECT);

    const std::wstring caption = WindowText(frame);
    if (!caption.empty()) {
        const int gap = metrics.tmAveCharWidth / 2;  // blank space either side of the caption
        SIZE extent{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
        RECT label{metrics.tmAveCharWidth, 0, 0, metrics.tmHeight};
        // With an average width of 6 and a text 40 wide, gap is 3, the label spans 6 to 52 and the
        // text starts at 9.
        label.right = label.left + extent.cx + 2 * gap;
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, captionColourOfClass);
        // ETO_OPAQUE fills the label with the face colour and so cuts the border open behind the
        // caption; it must follow DrawEdge.
        ExtTextOutW(dc, label.left + gap, 0, ETO_OPAQUE, &label, caption.c_str(), static_cast<UINT>(caption.size()),
                    nullptr);
    }
    SelectObject(dc, previousFont);
    EndPaint(frame, &paint);
}

LRESULT CALLBACK FrameProcedure(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(frame);
        return 0;
    case WM_SETFONT:
        SetWindowLongPtrW(frame, kFontSlot, static_cast<LONG_PTR>(wParam));
        if (LOWORD(lParam))
            InvalidateRect(frame, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return GetWindowLongPtrW(frame, kFontSlot);
    case WM_SETTEXT: {
        // The default handling stores the text, which Paint then reads back.
        const LRESULT result = DefWindowProcW(frame, message, wParam, lParam);
        InvalidateRect(frame, nullptr, TRUE);
        return result;
    }
    case WM_NCHITTEST:
        return HTTRANSPARENT;  // clicks go to the window beneath
    default:
        return DefWindowProcW(frame, message, wParam, lParam);
    }
}

}  // namespace

void RegisterCaptionedFrame(HINSTANCE instance, COLORREF captionColour) {
    captionColourOfClass = captionColour;
    WNDCLASSEXW frameClass{};
    frameClass.cbSize = sizeof(frameClass);
    frameClass.lpfnWndProc = FrameProcedure;
    frameClass.cbWndExtra = sizeof(LONG_PTR);
    frameClass.hInstance = instance;
    frameClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frameClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    frameClass.lpszClassName = kCaptionedFrameClass;
    RegisterClassExW(&frameClass);  // fails harmlessly when the class is there
}

}  // namespace ui::win32
