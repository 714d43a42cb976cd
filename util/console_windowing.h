// The windowing operations on a console, for the console front end: boxes go
// to a log stream (standard error), status texts there as asked, and the
// confirmation is typed on the terminal or answered in advance.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "util/terminal/progress_pace.h"
#include "util/terminal/terminal_line.h"
#include "util/windowing.h"

namespace util {

class ConsoleWindowing : public Windowing {
public:
    // What becomes of the status texts: nothing; one line of a terminal that
    // each replaces, the Panel step's progress too; or a line each (of the
    // Master step's column texts only its first and last, and the Panel
    // step's progress now and then).
    enum class StatusTexts { Hidden, OneLine, EveryText };

    struct Confirmation {
        std::istream* terminal = nullptr;  // where the answer is typed; nullptr: no terminal
        bool assumeYes = false;            // answer OK unasked
        std::string file;                  // the database the question names
    };

    // The database that the boxes and texts from here on are about, and its
    // place in the run.
    struct Database {
        std::string file;
        std::size_t number = 1, count = 1;  // the first of one
        std::size_t panels = 0;             // panels that offer the template: the Panel step's total
    };

    // `columns`: the terminal's width (0: not known) for the one status line.
    ConsoleWindowing(std::ostream& log, StatusTexts status, Confirmation confirmation, std::size_t columns = 0);

    // Starts on the next database: the question names it, the progress
    // counts against its panels, its first box is headed by its name when the
    // run has several, and Declined() and Errors() start afresh.
    void Begin(const Database& database);

    BoxAnswer MsgBox(const std::string& text, BoxStyle style, const std::string& title) override;
    void SetPointer(Pointer pointer) override;
    void SetStatusLine(const std::string& text) override;
    void ShowPanelProgress(std::size_t visited, std::size_t filled) override;

    // Empties the one status line, so that what is written next starts on a
    // clean line of the terminal.
    void ClearStatusLine();
    // Whether the next confirmation is answered OK without anyone asked
    // (--yes, or "all" typed for an earlier database).
    bool AnswersUnasked() const { return confirmation_.assumeYes || yesToAll_; }
    // Whether a confirmation was answered with Cancel.
    bool Declined() const { return declined_; }
    // The descriptions of the error boxes shown since Begin, in order.
    const std::vector<std::string>& Errors() const { return errors_; }

private:
    BoxAnswer Confirm();
    BoxAnswer Ask();
    void Tell(const std::string& text);  // a status text, as the mode shows it
    std::string Place() const;           // "(2 of 5) " when the run has several databases

    std::ostream& log_;
    StatusTexts status_;
    Confirmation confirmation_;
    Database database_;
    terminal::TerminalLine line_;
    terminal::ProgressPace pace_;
    bool declined_ = false;
    bool yesToAll_ = false;
    bool headed_ = false;  // the database's name is written above its first box
    std::vector<std::string> errors_;
};

}  // namespace util
