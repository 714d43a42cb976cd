// The main window on the system's own controls: a thin view of the form's
// behaviour (ui/frmMain.h), which it forwards the notifications to.
#pragma once

#include <windows.h>

#include <string>

#include "ui/FormView.h"
#include "ui/frmMain.h"
#include "ui/win32/OpenFileDialog.h"
#include "util/win32/Win32Windowing.h"

namespace ui::win32 {

class MainWindow final : public FormView {
public:
    // Creates the window and its controls with their start values at the
    // screen's DPI and runs the load handler; Show() shows it. Throws
    // std::runtime_error when the system cannot create them.
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The windowing operations on this window: its boxes, its pointer, its
    // status line.
    util::Windowing& Windowing() { return windowing_; }

    // Shows the window with the focus where the form wants it, and runs its
    // messages until it is closed; returns the program's exit code.
    int Run(int showCommand);

    void SetTitle(const std::string& title) override;
    void SetInstallCaption(const std::string& caption) override;
    void SetInstallEnabled(bool enabled) override;
    bool InstallEnabled() const override;
    std::string PathText() const override;
    void SetPathText(const std::string& text) override;
    FileDialog& CD() override { return CD_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Command(int id, int notification);
    // A close asked from outside (End task, taskkill) while a click is being
    // handled waits for the handler to return; otherwise the window goes.
    void Close();
    void MoveFocus(HWND to, bool byKeyboard);
    void KeepNoDefaultButton();
    // Places every control and sets the form's font at `dpi`.
    void LayOut(UINT dpi);
    void ShowStatusLine(const std::wstring& text);

    HWND window_;
    util::Win32Windowing windowing_;
    HWND SBar_ = nullptr;
    HWND Frame1_ = nullptr;
    HWND cmdCD_ = nullptr;
    HWND txtPath_ = nullptr;
    HWND cmdAddService_ = nullptr;
    HFONT font_ = nullptr;
    HWND focus_ = nullptr;  // kept while the window is inactive
    int handlersRunning_ = 0;  // a handler's boxes run messages, which may raise others
    bool closeWaits_ = false;
    OpenFileDialog CD_;
    frmMain form_;
};

}  // namespace ui::win32
