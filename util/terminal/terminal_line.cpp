/*
 * Rewrites one terminal line in place: Show leaves the width it printed in shown_, which tells the
 * next Show or Clear how many old columns to blank.
 */
#include "util/terminal/terminal_line.h"

#include <ostream>

#include "util/terminal/display_width.h"

namespace util::terminal {

void TerminalLine::Show(const std::string& text) {
    std::string line = text;
    for (char& byte : line)
        if (static_cast<unsigned char>(byte) < 0x20)
            byte = ' ';
    const FittedText fitted = fitToColumns(line, room_);
    line.resize(fitted.bytes);
    out_ << '\r' << line;
    // After a text of 10 columns, one of 7 gets 3 blanks.
    if (fitted.columns < shown_)
        out_ << std::string(shown_ - fitted.columns, ' ');
    out_ << std::flush;
    shown_ = fitted.columns;
}

void TerminalLine::Clear() {
    if (shown_ == 0)
        return;
    out_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
    shown_ = 0;
}

}  // namespace util::terminal
