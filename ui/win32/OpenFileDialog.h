// The open-file dialog CD on the system's common dialog.
#pragma once

#include <windows.h>

#include <string>

#include "ui/FormView.h"

namespace ui::win32 {

class OpenFileDialog final : public FileDialog {
public:
    // Modal to `owner`.
    explicit OpenFileDialog(HWND owner);

    void SetDialogTitle(const std::string& title) override;
    void SetFilter(const std::string& filter) override;
    // A cancel returns normally and keeps the file name; a failure of the
    // dialog (CommDlgExtendedError) throws std::runtime_error with its code.
    void ShowOpen() override;
    std::string FileName() const override;

private:
    HWND owner_;
    std::wstring title_;
    std::wstring filter_;  // the system's form: description NUL pattern NUL ..., ending in two NULs
    std::wstring fileName_;
};

}  // namespace ui::win32
