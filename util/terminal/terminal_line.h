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
    // `columns`: the terminal's width, 0 where it is not known (kColumns is
    // then taken); the line keeps to one column less, as some terminals wrap
    // a line that reaches the last one.
    explicit TerminalLine(std::ostream& out, std::size_t columns = 0)
        : out_(out), room_(columns == 0 ? kColumns : columns > 1 ? columns - 1 : 1) {}

    // Replaces the line's text. Control characters become blanks and the text
    // is cut to the room there is, by display width (a wide character takes
    // two columns), since a line that wraps cannot be rewritten.
    void Show(const std::string& text);
    // Empties the line and leaves the cursor at its start, ready for other
    // output; does nothing when the line is empty already.
    void Clear();

    // The room when the terminal's width is not known.
    static constexpr std::size_t kColumns = 79;

private:
    std::ostream& out_;
    std::size_t room_;
    std::size_t shown_ = 0;  // columns the last text took
};

}  // namespace util::terminal
