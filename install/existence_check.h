// The check half of each table step.
#pragma once

#include <string>

namespace install {

// True when the query returns a row, and also when it failed to open (after
// RecordExists showed its box with the default headline), so that nothing is
// added on an unanswered check; `failed` tells the two apart.
bool ServiceFound(const std::string& path, const std::string& sql, bool& failed);

}  // namespace install
