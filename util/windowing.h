// The windowing operations the rest of the system uses: message boxes, the
// wait cursor and the status line. The window, the console front end and the
// tests each install their own implementation.
#pragma once

#include <cstddef>
#include <string>

namespace util {

// Message-box styles in use (buttons + icon), as the toolkit numbers them.
enum class BoxStyle : int {
    OkCancelQuestion = 33,  // confirmation: OK and Cancel, OK the default, question icon
    OkWarning = 48,         // error report: OK only, warning icon
    OkInformation = 64,     // success: OK only, information icon
};

// Answers; only Ok is relied on.
enum class BoxAnswer : int { Ok = 1, Cancel = 2 };

enum class Pointer : int { Default = 0, Hourglass = 11 };

class Windowing {
public:
    virtual ~Windowing() = default;

    // Modal to the application; returns when the user closes the box. Line
    // breaks in `text` are single carriage returns (code 13).
    virtual BoxAnswer MsgBox(const std::string& text, BoxStyle style, const std::string& title) = 0;

    // The application-wide mouse pointer.
    virtual void SetPointer(Pointer pointer) = 0;

    // Panel 2 of the main window's status bar; each write replaces the text.
    virtual void SetStatusLine(const std::string& text) = 0;

    // How far the Panel step has come: panels holding the template visited,
    // and those filled. Called every so many panels; only a terminal shows it
    // (the window's status line keeps the Master step's last text).
    virtual void ShowPanelProgress(std::size_t /*visited*/, std::size_t /*filled*/) {}

    // Called now and then from long work that has no count to show (the
    // scans of a large table), on the thread it keeps: a window paints what
    // is due there. Nothing else may run meanwhile, input handlers least.
    virtual void ShowWorking() {}
};

// The implementation in use. Every program installs one before the first box.
Windowing& Toolkit();
void SetToolkit(Windowing* toolkit);

// Installs a toolkit for the lifetime of the object and puts the previous one
// back afterwards (programs and tests alike).
class ScopedToolkit {
public:
    explicit ScopedToolkit(Windowing& toolkit);
    ~ScopedToolkit();
    ScopedToolkit(const ScopedToolkit&) = delete;
    ScopedToolkit& operator=(const ScopedToolkit&) = delete;

private:
    Windowing* previous_;
};

}  // namespace util
