// A platform's description of a failure, as the console's outcome line gives
// it after "failed: " or "could not be checked: ".
#pragma once

#include <string>

namespace cli {

// Without its closing full stop; headed "permission denied" where the
// system's words inside it say so (the engine heads them "Disk or network
// error"); a journal that stops the open is told in the engine's own words,
// which name the journal and the way out.
std::string Reason(std::string description);

}  // namespace cli
