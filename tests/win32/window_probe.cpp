// Reads the state of the window program from beside it, for the GUI test
// under Wine: the windows, their texts, sizes, the focus. It changes nothing
// but the path box (set-path) and closes the window (close); the clicks and
// keys come from xdotool.
//   window_probe main                 the main window, one key=value a line
//   window_probe box TITLE            a box or dialog of that title
//   window_probe wait TITLE SECONDS   exit 0 once a window of that title shows
//   window_probe gone TITLE SECONDS   exit 0 once none shows
//   window_probe set-path TEXT        sets the path box's text
//   window_probe close                asks the main window to close (posted,
//                                     as End task and taskkill do)
//   window_probe close-sent           the same request sent: it returns once
//                                     the window has handled it
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& wide) {
    // A zero length makes WideCharToMultiByte fail, so an empty text returns before the call.
    if (wide.empty())
        return {};
    // The first call, given no buffer, only returns the number of bytes needed; the second fills
    // them. The length is passed explicitly, so no terminator is counted: a lone "ä" is one wide
    // character and gives n = 2.
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Texts with their line breaks written as \n, one value a line.
std::string OneLine(const std::wstring& text) {
    std::string out;
    for (const char c : Utf8(text)) {
        // Dropping the carriage return makes a Windows line break, \r\n, come out as a single \n
        // mark.
        if (c == '\r')
            continue;
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out;
}

std::wstring Text(HWND window) {
    // WM_GETTEXT crosses processes; GetWindowText does not for controls.
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    // WM_GETTEXT counts the terminator in the size it is given, hence the extra character. A
    // five-letter text gets a buffer of six, and the resize below cuts the terminator off again.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// A status bar panel's text lives in the window's process: read it through
// memory lent there.
std::wstring PanelText(HWND bar, int panel) {
    DWORD processId = 0;
    GetWindowThreadProcessId(bar, &processId);
    // Lending memory needs the VM_OPERATION right, reading the result back needs VM_READ.
    const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process)
        return L"<unreadable>";
    constexpr std::size_t kChars = 1024;
    // The system does not carry the buffer of SB_GETTEXTW across processes. The bar writes to the
    // address as its own process sees it, so a pointer into this process would be wrong there.
    void* remote = VirtualAllocEx(process, nullptr, kChars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE);
    std::wstring text(kChars, L'\0');
    // The low word of the answer is the length in characters; the high word holds the drawing
    // style and must be cut off.
    const auto length = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(panel), 0));
    // The bar is not told how large the buffer is, so the length is checked first. At most 1023
    // characters pass, which leaves room for the terminator; a longer text comes back empty.
    if (remote && length < kChars) {
        SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(remote));
        ReadProcessMemory(process, remote, text.data(), kChars * sizeof(wchar_t), nullptr);
    }
    text.resize(length < kChars ? length : 0);
    if (remote)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return name;
}

BOOL CALLBACK AddChild(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    // TRUE keeps the enumeration going; FALSE would end it at this child.
    return TRUE;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> found;
    // The enumeration finishes before the call returns, so handing over the address of a local
    // vector works. It also visits nested children, which matters for dialogs that group their
    // controls.
    EnumChildWindows(parent, AddChild, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND VisibleWindow(const std::wstring& title) {
    // Several windows may share a title, and a hidden one can be found first. Passing w back in
    // continues the search behind it.
    for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, title.c_str()); w;
         w = FindWindowExW(nullptr, w, nullptr, title.c_str()))
        if (IsWindowVisible(w))
            return w;
    return nullptr;
}

HWND MainWindow() { return FindWindowW(L"AddDhlDocsMainWindow", nullptr); }

void PrintCentre(const char* key, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    // The centre is in screen coordinates, the form a mouse click from outside needs. Edges of 100
    // and 175 give 137, as the division drops the half.
    std::printf("%s=%ld,%ld\n", key, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

int DumpMain() {
    const HWND main = MainWindow();
    if (!main) {
        std::printf("no main window\n");
        return 1;
    }
    RECT client;
    GetClientRect(main, &client);
    std::printf("title=%s\nclient=%ldx%ld\n", OneLine(Text(main)).c_str(), client.right, client.bottom);
    DWORD processId = 0;
    const DWORD thread = GetWindowThreadProcessId(main, &processId);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    GetGUIThreadInfo(thread, &gui);
    std::string focus = "none";
    for (HWND child : Children(main)) {
        const std::wstring kind = ClassOf(child);
        const std::string text = OneLine(Text(child));
        std::string name;
        if (kind == L"Edit") {
            name = "path";
            std::printf("path=%s\n", text.c_str());
        } else if (kind == L"Button" && text == "...") {
            name = "browse";
        } else if (kind == L"Button") {
            name = "install";
            std::printf("install=%s\ninstall_caption=%s\n", IsWindowEnabled(child) ? "enabled" : "disabled",
                        text.c_str());
        } else if (kind == STATUSCLASSNAMEW) {
            std::printf("panels=%d\npanel1=%s\npanel2=%s\n", static_cast<int>(SendMessageW(child, SB_GETPARTS, 0, 0)),
                        OneLine(PanelText(child, 0)).c_str(), OneLine(PanelText(child, 1)).c_str());
        } else {
            std::printf("frame=%s\n", text.c_str());
        }
        if (!name.empty()) {
            PrintCentre((name + "_at").c_str(), child);
            // A push button drawn as the default one, which Enter would click.
            if (kind == L"Button")
                std::printf("%s_default=%d\n", name.c_str(),
                            (SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) ? 1 : 0);
            if (child == gui.hwndFocus)
                focus = name;
        }
    }
    std::printf("focus=%s\n", focus.c_str());
    return 0;
}

int DumpBox(const std::wstring& title) {
    const HWND box = VisibleWindow(title);
    if (!box) {
        std::printf("no window '%s'\n", Utf8(title).c_str());
        return 1;
    }
    std::printf("title=%s\nowner=%s\n", Utf8(title).c_str(), GetWindow(box, GW_OWNER) == MainWindow() ? "main" : "other");
    // A modal box disables its owner, so 0 here tells that the box blocks the main window.
    std::printf("main_enabled=%d\n", IsWindowEnabled(MainWindow()) ? 1 : 0);
    for (HWND child : Children(box)) {
        if (!IsWindowVisible(child))
            continue;
        const std::wstring kind = ClassOf(child);
        const int id = GetDlgCtrlID(child);
        if (kind == L"Static" && !Text(child).empty())
            std::printf("text=%s\n", OneLine(Text(child)).c_str());
        else if (kind == L"Button" && !Text(child).empty())
            std::printf("button=%s\n", OneLine(Text(child)).c_str());
        else if (kind == L"ComboBox" && id == 0x470)  // the dialog's file-type list
            std::printf("filter=%s\n", OneLine(Text(child)).c_str());
        else if ((kind == L"Edit" || kind == L"ComboBoxEx32" || kind == L"ComboBox") && (id == 0x47c || id == 0x480))
            std::printf("file=%s\n", OneLine(Text(child)).c_str());
    }
    return 0;
}

int Wait(const std::wstring& title, int seconds, bool untilGone) {
    // Both ends are counted: 2 seconds make 21 looks, and 0 seconds still make one. The limit
    // covers only the pauses between looks.
    for (int tenths = 0; tenths <= seconds * 10; ++tenths) {
        // With untilGone false this returns once a window shows; with true, once none does.
        if ((VisibleWindow(title) != nullptr) != untilGone)
            return 0;
        Sleep(100);
    }
    std::printf("%s '%s' after %d s\n", untilGone ? "still" : "no window", Utf8(title).c_str(), seconds);
    return 1;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"main")
        return DumpMain();
    if (command == L"box" && argc == 3)
        return DumpBox(argv[2]);
    if ((command == L"wait" || command == L"gone") && argc == 4)
        return Wait(argv[2], _wtoi(argv[3]), command == L"gone");
    if (command == L"set-path" && argc == 3) {
        for (HWND child : Children(MainWindow()))
            if (ClassOf(child) == L"Edit")
                return SendMessageW(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[2])) ? 0 : 1;
        return 1;
    }
    if (command == L"close")
        return PostMessageW(MainWindow(), WM_CLOSE, 0, 0) ? 0 : 1;
    if (command == L"close-sent") {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(MainWindow(), WM_CLOSE, 0, 0, SMTO_NORMAL, 60000, &result) ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: window_probe main | box TITLE | wait|gone TITLE SECONDS | set-path TEXT | close | close-sent\n");
    return 2;
}
