// The system's wide-character texts (UTF-16) and the UTF-8 texts of the rest
// of the program.
#pragma once

#include <string>

namespace util {

// Invalid UTF-8 sequences become U+FFFD; the texts never fail to convert.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

}  // namespace util
