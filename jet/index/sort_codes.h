// Sort codes of the General (legacy) text order (sort 1033, version 0), one
// entry per UTF-16 code unit whose key bytes are known exactly.
#pragma once

#include <array>
#include <cstdint>

namespace jet::index {

enum class SortClass : std::uint8_t {
    Plain,       // inline bytes only
    Accented,    // inline bytes and extra (accent) bytes
    Positional,  // no inline bytes; a positional record with `code`
    Modifier,    // no inline bytes; `code` is added to the previous extra byte
    Kana,        // inline bytes, optional extra bytes, a kana flag
    Ignored,     // contributes nothing
};

struct SortCode {
    static constexpr std::size_t kMaxInline = 4;
    static constexpr std::size_t kMaxExtra = 2;

    char16_t unit;
    SortClass cls;
    std::uint8_t inlineLength;
    std::array<std::uint8_t, kMaxInline> inlineBytes;
    std::uint8_t extraLength;
    std::array<std::uint8_t, kMaxExtra> extraBytes;
    std::uint8_t code;      // Positional and Modifier
    std::uint8_t kanaFlag;  // Kana: 2 or 3
};

// nullptr for a unit whose encoding has not been verified against Access.
const SortCode* generalLegacyCode(char16_t unit);

}  // namespace jet::index
