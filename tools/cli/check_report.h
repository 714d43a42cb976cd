// --check: what Master and Panel hold, as lines on standard output.
#pragma once

#include <iosfwd>
#include <string>

#include "tools/cli/exit_status.h"

namespace cli {

ExitStatus RunCheck(const std::string& path, std::ostream& out);

}  // namespace cli
