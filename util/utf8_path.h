// A file name given as UTF-8 (the programs' arguments are), as the file
// functions take it on every system.
#pragma once

#include <filesystem>
#include <string>

namespace util {

std::filesystem::path Utf8Path(const std::string& text);

}  // namespace util
