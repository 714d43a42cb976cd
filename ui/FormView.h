// What the form's behaviour needs of a view: the controls of the main window
// and its open-file dialog, in toolkit-free terms. Texts are UTF-8.
#pragma once

#include <string>

namespace ui {

// The open-file dialog `CD`. Title and filter are set before each use; the
// file name is kept from one use to the next.
class FileDialog {
public:
    virtual ~FileDialog() = default;

    virtual void SetDialogTitle(const std::string& title) = 0;
    // Pairs of a description and a pattern, all separated by vertical bars;
    // throws std::invalid_argument for an unpaired text (see file_filter.h).
    virtual void SetFilter(const std::string& filter) = 0;
    // Modal for opening a file. Returns normally when the user picks a file
    // and when the user cancels (the file name then keeps its value); throws
    // when the dialog cannot be shown.
    virtual void ShowOpen() = 0;
    // The full path of the file picked last; empty until a file is picked.
    virtual std::string FileName() const = 0;
};

class FormView {
public:
    virtual ~FormView() = default;

    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetInstallCaption(const std::string& caption) = 0;
    virtual void SetInstallEnabled(bool enabled) = 0;
    virtual bool InstallEnabled() const = 0;
    virtual std::string PathText() const = 0;
    // Setting a text that differs from the current one raises the path's
    // change notification, as typing does.
    virtual void SetPathText(const std::string& text) = 0;
    virtual FileDialog& CD() = 0;
};

}  // namespace ui
