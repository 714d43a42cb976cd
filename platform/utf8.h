// Conversions between UTF-8 (the application's strings) and UTF-16 (the file's).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Invalid sequences become U+FFFD.
std::u16string toUtf16(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string toUtf8(std::u16string_view utf16);

}  // namespace platform
