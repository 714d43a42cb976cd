// The file test of the layers above the database, on the engine's own lookup.
#pragma once

#include <string>

namespace util {

// True when `path` names an existing ordinary file (not a folder, not hidden
// or a system file); a drive-letter path is looked up as the engine opens it.
// Throws where the path cannot be searched.
bool IsOrdinaryFile(const std::string& path);

}  // namespace util
