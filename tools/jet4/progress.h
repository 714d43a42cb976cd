// How far a long command has come, on standard error when that is a terminal:
// "jet4 check: 1200 of 56033 pages", rewritten in place, a few times a second.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "util/terminal/progress_pace.h"
#include "util/terminal/terminal_line.h"

namespace jet4 {

class Progress {
public:
    // When the command writes its standard output: a command that writes it
    // while it works shows no progress where that output is on the terminal
    // too, as the line would break into it.
    enum class Output { AtTheEnd, WhileWorking };

    // `what` names the command and `unit` what is counted, out of `total`.
    Progress(std::string what, std::string unit, std::uint64_t total, Output output);
    // Emptied, so that what follows starts on a clean line.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Whether anything is shown at all: callers need not count otherwise.
    bool shown() const { return shown_; }
    // Shows `done` when a display is due.
    void update(std::uint64_t done);

private:
    bool shown_;
    std::string what_, unit_;
    std::uint64_t total_;
    util::terminal::TerminalLine line_;
    util::terminal::ProgressPace pace_;
};

}  // namespace jet4
