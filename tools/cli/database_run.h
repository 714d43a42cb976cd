// One database of an installation run, from the first look at the file to
// its outcome: refused at once where a look or a read shows that nothing can
// or need be done (no question asked), else the window's installation, and
// then an account of what it changed.
#pragma once

#include <cstddef>
#include <string>

#include "tools/cli/notices.h"
#include "tools/cli/outcome.h"
#include "util/console_windowing.h"

namespace cli {

struct Place {
    std::size_t number = 1, count = 1;  // of the run's databases
};

Outcome InstallOne(const std::string& path, bool complete, Place place, util::ConsoleWindowing& console,
                   Notices& notices);

}  // namespace cli
