// A program run on a pseudo-terminal, as a user at a terminal runs it: its
// standard input, output and error are all the terminal.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct TerminalRun {
    int status = -1;     // exit status; 128 + the signal that ended it, 124 when stopped after 60 s
    std::string screen;  // every byte written to the terminal, in order
};

// `typed` is all the user types, typed ahead: the terminal keeps it until the
// program reads it, line by line. "\x04" at the start of a line ends the
// input. Echo is off and output is not translated, so `screen` holds exactly
// what the program wrote.
struct TerminalSize {
    unsigned short columns = 80;
};
// `stopWhenShown`: once the screen holds this text, the program is killed
// (a run cut off at a known point; status 128 + SIGKILL).
TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& typed, TerminalSize size = {}, const std::string& stopWhenShown = {});

}  // namespace testsupport
