#include "ui/win32/MainWindow.h"

#include <commctrl.h>

#include <stdexcept>
#include <utility>

#include "ui/frmMain_layout.h"
#include "ui/win32/CaptionedFrame.h"
#include "ui/win32/dpi.h"
#include "util/win32/wide_text.h"

namespace ui::win32 {

namespace {

constexpr const wchar_t* kWindowClass = L"AddDhlDocsMainWindow";
// A fixed window: nothing in it follows a change of size.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = 0;
// The form's font, in points (the Qt window's too).
constexpr int kFontPoints = 8;

// Control numbers; 1 and 2 are IDOK and IDCANCEL, which dialog navigation
// sends for Enter and Escape.
enum ControlId : int { kSBar = 100, kFrame1, kcmdCD, ktxtPath, kcmdAddService };

COLORREF Colour(layout::Rgb rgb) {
    return RGB(static_cast<BYTE>(rgb.red), static_cast<BYTE>(rgb.green), static_cast<BYTE>(rgb.blue));
}

[[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string("Cannot create the window: ") + what + " failed (system error " +
                             std::to_string(GetLastError()) + ").");
}

HWND CreateMainWindow(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&windowClass))
        Fail("RegisterClassExW");
    const HWND window = CreateWindowExW(kWindowExStyle, kWindowClass, L"", kWindowStyle | WS_CLIPCHILDREN,
                                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                        instance, nullptr);
    if (!window)
        Fail("CreateWindowExW");
    return window;
}

HWND CreateControl(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle,
                   ControlId id) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    // Siblings overlap (the path box lies one pixel over the browse button):
    // each paints only where no sibling above it lies.
    const HWND control = CreateWindowExW(exStyle, windowClass, text,
                                         WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, parent,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (!control)
        Fail("CreateWindowExW for a control");
    return control;
}

// Enter and Escape, which dialog navigation would turn into a click of the
// focused button (or IDOK and IDCANCEL); the main window has no default and
// no cancel button.
bool IsEnterOrEscape(const MSG& message) {
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        return message.wParam == VK_RETURN || message.wParam == VK_ESCAPE;
    case WM_CHAR:
        return message.wParam == L'\r' || message.wParam == L'\x1B';
    default:
        return false;
    }
}

HFONT CreateFormFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    LOGFONTW font{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        font = metrics.lfMessageFont;
    else
        lstrcpynW(font.lfFaceName, L"MS Shell Dlg 2", LF_FACESIZE);
    font.lfHeight = -MulDiv(kFontPoints, static_cast<int>(dpi), 72);
    font.lfWidth = 0;
    return CreateFontIndirectW(&font);
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance)
    : window_(CreateMainWindow(instance, &MainWindow::Procedure)),
      windowing_(window_, [this](const std::wstring& text) { ShowStatusLine(text); }),
      CD_(window_),
      form_(*this) {
    // Until here the window's messages went to the system's default handling.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    RegisterCaptionedFrame(instance, Colour(layout::kFrame1CaptionColour));

    // Created from the top of the stacking order down, which is also the
    // order in which Tab moves the focus: install, path, browse.
    cmdAddService_ = CreateControl(window_, WC_BUTTONW, L"", WS_TABSTOP | BS_PUSHBUTTON, 0, kcmdAddService);
    txtPath_ = CreateControl(window_, WC_EDITW, util::Wide(layout::kDefaultPath).c_str(), WS_TABSTOP | ES_AUTOHSCROLL,
                             WS_EX_CLIENTEDGE, ktxtPath);
    cmdCD_ = CreateControl(window_, WC_BUTTONW, util::Wide(layout::kcmdCDCaption).c_str(), WS_TABSTOP | BS_PUSHBUTTON, 0,
                           kcmdCD);
    Frame1_ = CreateControl(window_, kCaptionedFrameClass, util::Wide(layout::kFrame1Caption).c_str(), 0, 0, kFrame1);
    SBar_ = CreateControl(window_, STATUSCLASSNAMEW, L"", CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0, kSBar);
    // Each later control goes below the earlier ones.
    HWND above = cmdAddService_;
    for (HWND control : {txtPath_, cmdCD_, Frame1_, SBar_}) {
        SetWindowPos(control, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        above = control;
    }
    SendMessageW(txtPath_, EM_SETLIMITTEXT, 0, 0);  // no limit of its own
    LayOut(WindowDpi(window_));
    SendMessageW(SBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(util::Wide(layout::kPanel1Text).c_str()));
    SendMessageW(SBar_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L""));

    form_.Form_Load();
}

MainWindow::~MainWindow() {
    if (IsWindow(window_))
        DestroyWindow(window_);
    if (font_)
        DeleteObject(font_);
}

int MainWindow::Run(int showCommand) {
    ShowWindow(window_, showCommand);
    MoveFocus(form_.FirstFocus() == layout::Control::cmdAddService ? cmdAddService_ : txtPath_, false);
    UpdateWindow(window_);
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (got == -1)
            return 1;
        // Enter and Escape do nothing, whatever has the focus; the boxes
        // and the open-file dialog run messages of their own and keep theirs.
        if (IsEnterOrEscape(message) && (message.hwnd == window_ || IsChild(window_, message.hwnd)))
            continue;
        // Tab and Shift+Tab move the focus as in a dialog; Space clicks the
        // focused button.
        if (IsDialogMessageW(window_, &message)) {
            KeepNoDefaultButton();
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

void MainWindow::SetTitle(const std::string& title) { SetWindowTextW(window_, util::Wide(title).c_str()); }

void MainWindow::SetInstallCaption(const std::string& caption) {
    SetWindowTextW(cmdAddService_, util::Wide(caption).c_str());
}

void MainWindow::SetInstallEnabled(bool enabled) {
    // A disabled control loses the focus to nothing: keep it in the window.
    if (!enabled && GetFocus() == cmdAddService_)
        MoveFocus(txtPath_, false);
    EnableWindow(cmdAddService_, enabled);
}

bool MainWindow::InstallEnabled() const { return IsWindowEnabled(cmdAddService_) != FALSE; }

std::string MainWindow::PathText() const { return util::Utf8(WindowText(txtPath_)); }

void MainWindow::SetPathText(const std::string& text) {
    const std::wstring wide = util::Wide(text);
    if (wide != WindowText(txtPath_))
        SetWindowTextW(txtPath_, wide.c_str());  // raises EN_CHANGE, as typing does
}

LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NEXTDLGCTL:
        // Sent by dialog navigation: Tab, Shift+Tab, or a control to focus.
        MoveFocus(LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(window_, GetFocus(), wParam != 0),
                  true);
        return 0;
    case WM_SETCURSOR:
        // While the install runs, the hourglass over the whole window; the
        // system would put the arrow back at every move of the mouse.
        if (windowing_.Busy()) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_CTLCOLOREDIT:
        if (reinterpret_cast<HWND>(lParam) == txtPath_) {
            const auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, Colour(layout::ktxtPathTextColour));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_ACTIVATE:
        // The focus comes back to the control that had it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            focus_ = GetFocus();
        } else if (focus_ && IsChild(window_, focus_)) {
            SetFocus(focus_);
            return 0;
        }
        break;
    case 0x02E0: {  // WM_DPICHANGED (Windows 8.1 on): the window moved to a screen of another DPI
        LayOut(HIWORD(wParam));
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        Close();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void MainWindow::Command(int id, int notification) {
    ++handlersRunning_;
    if (id == kcmdAddService && notification == BN_CLICKED)
        form_.cmdAddService_Click();
    else if (id == kcmdCD && notification == BN_CLICKED)
        form_.cmdCD_Click();
    else if (id == ktxtPath && notification == EN_CHANGE)
        form_.txtPath_Change();
    if (--handlersRunning_ == 0 && std::exchange(closeWaits_, false))
        Close();
}

void MainWindow::Close() {
    // A WM_CLOSE comes in the install's progress calls (sent) and in the
    // loops of its boxes and of the open-file dialog (posted): the install
    // ends, the user answers every box, then the window goes.
    if (handlersRunning_ > 0) {
        closeWaits_ = true;
        return;
    }
    DestroyWindow(window_);
}

void MainWindow::KeepNoDefaultButton() {
    // Dialog navigation makes the push button it moves the focus to the
    // default one, drawn so; the window has no default button.
    for (HWND button : {cmdAddService_, cmdCD_})
        if (SendMessageW(button, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            SendMessageW(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

void MainWindow::MoveFocus(HWND to, bool byKeyboard) {
    if (!to)
        return;
    SetFocus(to);
    // As in a dialog: the path box, reached by the keyboard, selects its text.
    if (byKeyboard && to == txtPath_)
        SendMessageW(txtPath_, EM_SETSEL, 0, -1);
}

void MainWindow::LayOut(UINT dpi) {
    const auto px = [dpi](int twips) { return Scaled(twips, dpi); };
    const auto place = [&px](HWND control, const layout::Twips& at, int left, int top) {
        MoveWindow(control, px(left + at.left), px(top + at.top), px(at.width), px(at.height), TRUE);
    };
    const layout::Twips& frame = layout::kFrame1;
    place(SBar_, layout::kSBar, 0, 0);
    place(Frame1_, frame, 0, 0);
    place(cmdCD_, layout::kcmdCD, frame.left, frame.top);
    place(txtPath_, layout::ktxtPath, frame.left, frame.top);
    place(cmdAddService_, layout::kcmdAddService, 0, 0);
    const int panelEdges[2] = {px(layout::kPanel1Width), px(layout::kClientWidth - layout::kStatusBarRightEnd)};
    SendMessageW(SBar_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(panelEdges));

    const HFONT previous = font_;
    font_ = CreateFormFont(dpi);
    for (HWND control : {SBar_, Frame1_, cmdCD_, txtPath_, cmdAddService_})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    if (previous)
        DeleteObject(previous);

    const SIZE outer = OuterSize(px(layout::kClientWidth), px(layout::kClientHeight), kWindowStyle, kWindowExStyle, dpi);
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::ShowStatusLine(const std::wstring& text) {
    SendMessageW(SBar_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(text.c_str()));
    // Painted now: the install holds the thread, and the system would paint
    // it only once the install has ended.
    UpdateWindow(SBar_);
}

}  // namespace ui::win32
