// The file test behind the install button.
#pragma once

#include <string>

namespace ui {

// True when `path` names an existing ordinary file: not a folder, not a
// hidden or system file. An empty path is false without a search; any failure
// of the search counts as a missing file. Drive-letter paths are looked up as
// the database engine opens them.
bool FileExists(const std::string& path);

}  // namespace ui
