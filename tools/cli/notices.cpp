/*
 * Writes a text to the log only the first time it is told, yet queues repeats too, so that the
 * next Take returns them.
 */
#include "tools/cli/notices.h"

#include <ostream>
#include <utility>

namespace cli {

void Notices::Tell(const std::string& text) {
    if (!written_.insert(text).second) {
        current_.push_back(text);
        return;
    }
    if (console_)
        console_->ClearStatusLine();
    log_ << text << '\n' << std::flush;
    current_.push_back(text);
}

std::vector<std::string> Notices::Take() { return std::exchange(current_, {}); }

}  // namespace cli
