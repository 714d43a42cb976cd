// add-dhl-docs on Windows: the window on the system's own controls. Like the
// window on Linux it takes nothing from its command line.
#include <windows.h>

#include <commctrl.h>

#include <exception>

#include "ui/win32/MainWindow.h"
#include "util/win32/wide_text.h"
#include "util/windowing.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int showCommand) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    try {
        ui::win32::MainWindow window(instance);
        util::ScopedToolkit installed(window.Windowing());
        return window.Run(showCommand);
    } catch (const std::exception& failure) {
        MessageBoxW(nullptr, util::Wide(failure.what()).c_str(), L"add-dhl-docs", MB_OK | MB_ICONERROR);
        return 1;
    }
}
