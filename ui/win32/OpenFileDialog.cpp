/*
 * Holds the title, filter and last chosen path as wide strings, which the setters merely store and
 * ShowOpen hands to the system. The chosen path stays for FileName and for the next ShowOpen.
 */
#include "ui/win32/OpenFileDialog.h"

#include <commdlg.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "ui/file_filter.h"
#include "util/win32/wide_text.h"

namespace ui::win32 {

namespace {

// Room for the longest path Windows takes (32,767 characters and the end),
// not the 260 of old: a database deep in a network share must fit.
constexpr std::size_t kFileNameCapacity = 32768;

}  // namespace

OpenFileDialog::OpenFileDialog(HWND owner) : owner_(owner) {}

void OpenFileDialog::SetDialogTitle(const std::string& title) { title_ = util::Wide(title); }

void OpenFileDialog::SetFilter(const std::string& filter) {
    std::wstring systemForm;
    for (const FilterEntry& entry : ParseFilter(filter)) {
        // Adding L'\0' as a character keeps the NUL inside the string. A description "Data" with
        // patterns *.a and *.b becomes Data NUL *.a;*.b NUL.
        systemForm += util::Wide(entry.description) + L'\0';
        for (std::size_t i = 0; i < entry.patterns.size(); ++i)
            systemForm += (i ? L";" : L"") + util::Wide(entry.patterns[i]);
        systemForm += L'\0';
    }
    filter_ = std::move(systemForm);  // c_str() adds the closing NUL
}

void OpenFileDialog::ShowOpen() {
    std::vector<wchar_t> fileName(kFileNameCapacity, L'\0');
    // The earlier choice is what the dialog starts with. copy() writes no terminator, so one
    // element is held back and the buffer's zero fill ends the text.
    fileName_.copy(fileName.data(), fileName.size() - 1);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filter_.empty() ? nullptr : filter_.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = fileName.data();
    dialog.nMaxFile = static_cast<DWORD>(fileName.size());
    dialog.lpstrTitle = title_.empty() ? nullptr : title_.c_str();
    if (GetOpenFileNameW(&dialog)) {
        // Assigning from the pointer stops at the first NUL, so the unused rest of the buffer is
        // not kept.
        fileName_ = fileName.data();
        return;
    }
    const DWORD failure = CommDlgExtendedError();
    if (failure == 0)
        return;  // cancelled
    char code[16];
    std::snprintf(code, sizeof code, "0x%04lX", static_cast<unsigned long>(failure));
    throw std::runtime_error(std::string("The open-file dialog could not be shown (error ") + code + ").");
}

std::string OpenFileDialog::FileName() const { return util::Utf8(fileName_); }

}  // namespace ui::win32
