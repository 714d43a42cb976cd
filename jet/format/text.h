// Text as Jet stores it (UCS-2, or "unicode compression"), and names in UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace jet {

// Decodes a text or memo value in either stored form. Returns false when the
// bytes cannot be text (odd length in a two-byte segment).
bool decodeText(std::span<const std::uint8_t> bytes, std::u16string& out);

// Lone surrogates become U+FFFD: never fails.
std::string toUtf8(std::u16string_view text);
std::u16string toUtf16(std::string_view utf8);

// Equal without regard to letter case, as Jet compares object names.
bool sameName(std::string_view a, std::string_view b);

}  // namespace jet
