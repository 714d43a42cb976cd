#include "tools/jet4/progress.h"

#include <iostream>
#include <utility>

#include "util/terminal/console.h"

namespace jet4 {

Progress::Progress(std::string what, std::string unit, std::uint64_t total, Output output)
    : shown_(util::terminal::stderrIsTerminal() && (output == Output::AtTheEnd || !util::terminal::stdoutIsTerminal())),
      what_(std::move(what)),
      unit_(std::move(unit)),
      total_(total),
      line_(std::cerr, util::terminal::stderrColumns()) {}

Progress::~Progress() { line_.Clear(); }

void Progress::update(std::uint64_t done) {
    if (!shown_ || !pace_.Due())
        return;
    // A table's row count is a counter that Access lets drift: past it, only the count.
    const std::string outOf = done <= total_ ? " of " + std::to_string(total_) : "";
    line_.Show("jet4 " + what_ + ": " + std::to_string(done) + outOf + " " + unit_);
}

}  // namespace jet4
