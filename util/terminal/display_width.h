// How many columns of a terminal a text of UTF-8 takes: most characters one,
// the wide ones of East Asian scripts (and emoji) two, combining marks none.
#pragma once

#include <cstddef>
#include <string_view>

namespace util::terminal {

// The columns of one character, by its code point.
std::size_t columnsOf(char32_t c);

// The longest start of `text` (whole characters) that takes at most
// `columns`, and the columns it takes. Bytes that are not UTF-8 count one each.
struct FittedText {
    std::size_t bytes = 0;
    std::size_t columns = 0;
};
FittedText fitToColumns(std::string_view text, std::size_t columns);

}  // namespace util::terminal
