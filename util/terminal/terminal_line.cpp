/*
 * Rewrites one line in place: Show remembers the columns it wrote, so that the next Show or Clear
 * can blank them.
 */
#include "util/terminal/terminal_line.h"

#include <ostream>

namespace util::terminal {

namespace {

// Continuation bytes have the form 10xxxxxx: of C3 A9 (é), only C3 counts.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

void TerminalLine::Show(const std::string& text) {
    std::string line;
    std::size_t columns = 0;
    for (char byte : text) {
        // Counted in characters of UTF-8, not bytes: file names may hold accents.
        if (StartsCharacter(byte)) {
            // Tested only where a character starts, so the 79th keeps its continuation bytes.
            if (columns == kColumns)
                break;
            ++columns;
        }
        line += static_cast<unsigned char>(byte) < 0x20 ? ' ' : byte;
    }
    out_ << '\r' << line;
    // A text of 4 columns after one of 10 gets 6 blanks.
    if (columns < shown_)
        out_ << std::string(shown_ - columns, ' ');
    out_ << std::flush;
    shown_ = columns;
}

void TerminalLine::Clear() {
    if (shown_ == 0)
        return;
    out_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
    shown_ = 0;
}

}  // namespace util::terminal
