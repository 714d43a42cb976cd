// A platform's description of a failure, as the console's outcome line gives
// it after "failed: " or "could not be checked: ".
#pragma once

#include <string>

namespace cli {

// The engine's own words (which name the page, the journal, the way out)
// without the platform's heading and its closing full stop; headed
// "permission denied" where the system's words say so; damage and a full
// disk followed by what to do about them.
std::string Reason(std::string description);

}  // namespace cli
