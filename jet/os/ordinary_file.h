// The file test behind the window's install button, as each system sees it.
#pragma once

#include <filesystem>

namespace jet::os {

// True when `path` is an existing ordinary file: not a folder and not hidden
// (nor a system file, on Windows). Any failure of the search counts as no file.
bool isOrdinaryFile(const std::filesystem::path& path) noexcept;

}  // namespace jet::os
