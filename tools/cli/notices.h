// What the engine found about interrupted changes (a journal rolled back,
// read around or refused): each text written once to standard error in a
// run, and kept for the outcome of the database it came with.
#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "util/console_windowing.h"

namespace cli {

class Notices {
public:
    explicit Notices(std::ostream& log) : log_(log) {}

    // The status line to empty before a text is written.
    void ClearFirst(util::ConsoleWindowing* console) { console_ = console; }
    void Tell(const std::string& text);
    // The texts told since the last call.
    std::vector<std::string> Take();

private:
    std::ostream& log_;
    util::ConsoleWindowing* console_ = nullptr;
    std::set<std::string> written_;
    std::vector<std::string> current_;
};

}  // namespace cli
