// The windowing operations on a terminal, for the console front end: boxes and
// status texts go to a log stream (standard error), confirmations are asked
// on the terminal or answered in advance.
#pragma once

#include <iosfwd>

#include "util/windowing.h"

namespace util {

class ConsoleWindowing : public Windowing {
public:
    // `terminal` is where a confirmation is answered (y/N); nullptr when there
    // is no terminal. `assumeYes` answers every confirmation with OK unasked.
    ConsoleWindowing(std::ostream& log, std::istream* terminal, bool assumeYes);

    BoxAnswer MsgBox(const std::string& text, BoxStyle style, const std::string& title) override;
    void SetPointer(Pointer pointer) override;
    void SetStatusLine(const std::string& text) override;

private:
    BoxAnswer Confirm();

    std::ostream& log_;
    std::istream* terminal_;
    bool assumeYes_;
};

}  // namespace util
