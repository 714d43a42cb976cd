// --check: what Master and Panel hold, one line per database on standard output.
#pragma once

#include <string>

#include "tools/cli/exit_status.h"

namespace cli {

struct CheckOutcome {
    std::string line;  // starts with the path
    ExitStatus status = kUnchecked;
};

CheckOutcome CheckOne(const std::string& path);

}  // namespace cli
