// One line of a terminal that each text replaces, for status and progress
// texts. Plain carriage returns and blanks do the work, so any terminal and
// the Windows console show it alike.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace util::terminal {

class TerminalLine {
public:
    explicit TerminalLine(std::ostream& out) : out_(out) {}

    // Replaces the line's text. Control characters become blanks and the text
    // is cut to kColumns, since a line that wraps cannot be rewritten.
    void Show(const std::string& text);
    // Empties the line and leaves the cursor at its start, ready for other
    // output; does nothing when the line is empty already.
    void Clear();

    static constexpr std::size_t kColumns = 79;

private:
    std::ostream& out_;
    std::size_t shown_ = 0;  // columns the last text took
};

}  // namespace util::terminal
