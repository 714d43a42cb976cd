// The windowing operations on a console, for the console front end: boxes go
// to a log stream (standard error), status texts there as asked, and the
// confirmation is typed on the terminal or answered in advance.
#pragma once

#include <iosfwd>
#include <string>

#include "util/terminal/progress_pace.h"
#include "util/terminal/terminal_line.h"
#include "util/windowing.h"

namespace util {

class ConsoleWindowing : public Windowing {
public:
    // What becomes of the status texts: nothing; one line of a terminal that
    // each replaces, the Panel step's progress too; or a line each.
    enum class StatusTexts { Hidden, OneLine, EveryText };

    struct Confirmation {
        std::istream* terminal = nullptr;  // where the answer is typed; nullptr: no terminal
        bool assumeYes = false;            // answer OK unasked
        std::string file;                  // the database the question names
    };

    ConsoleWindowing(std::ostream& log, StatusTexts status, Confirmation confirmation);

    BoxAnswer MsgBox(const std::string& text, BoxStyle style, const std::string& title) override;
    void SetPointer(Pointer pointer) override;
    void SetStatusLine(const std::string& text) override;
    void ShowPanelProgress(std::size_t visited, std::size_t filled) override;

    // Empties the one status line, so that what is written next starts on a
    // clean line of the terminal.
    void ClearStatusLine();
    // Whether a confirmation was answered with Cancel.
    bool Declined() const { return declined_; }

private:
    BoxAnswer Confirm();
    BoxAnswer Ask();

    std::ostream& log_;
    StatusTexts status_;
    Confirmation confirmation_;
    terminal::TerminalLine line_;
    terminal::ProgressPace pace_;
    bool declined_ = false;
};

}  // namespace util
