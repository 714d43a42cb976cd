/*
 * Measures UTF-8 text for a terminal by decoding one character at a time and looking its code
 * point up in two range tables. fitToColumns adds up these widths until the next character would
 * not fit, so its cut never splits a well-formed character.
 */
#include "util/terminal/display_width.h"

#include <algorithm>
#include <array>
#include <utility>

namespace util::terminal {

namespace {

using Range = std::pair<char32_t, char32_t>;

// Marks that combine with the character before them.
constexpr std::array kCombining{
    Range{0x0300, 0x036F}, Range{0x0483, 0x0489}, Range{0x0591, 0x05BD}, Range{0x0610, 0x061A},
    Range{0x064B, 0x065F}, Range{0x0E31, 0x0E31}, Range{0x0E34, 0x0E3A}, Range{0x0E47, 0x0E4E},
    Range{0x1AB0, 0x1AFF}, Range{0x1DC0, 0x1DFF}, Range{0x200B, 0x200F}, Range{0x20D0, 0x20FF},
    Range{0xFE00, 0xFE0F}, Range{0xFE20, 0xFE2F},
};

// East Asian Wide and Fullwidth characters, and the emoji shown wide.
constexpr std::array kWide{
    Range{0x1100, 0x115F},   Range{0x231A, 0x231B},   Range{0x2329, 0x232A},   Range{0x2E80, 0x303E},
    Range{0x3041, 0x33FF},   Range{0x3400, 0x4DBF},   Range{0x4E00, 0x9FFF},   Range{0xA000, 0xA4CF},
    Range{0xA960, 0xA97F},   Range{0xAC00, 0xD7A3},   Range{0xF900, 0xFAFF},   Range{0xFE10, 0xFE19},
    Range{0xFE30, 0xFE6F},   Range{0xFF00, 0xFF60},   Range{0xFFE0, 0xFFE6},   Range{0x1F300, 0x1F64F},
    Range{0x1F900, 0x1F9FF}, Range{0x20000, 0x2FFFD}, Range{0x30000, 0x3FFFD},
};

template <std::size_t N>
bool within(const std::array<Range, N>& ranges, char32_t c) {
    // Both ends of a range belong to it.
    return std::any_of(ranges.begin(), ranges.end(), [c](const Range& r) { return c >= r.first && c <= r.second; });
}

// The character at the start of `text` and its length in bytes; a byte that
// does not start a well-formed sequence stands for itself.
std::pair<char32_t, std::size_t> decode(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    // The lead byte's high bits give the length: 0xE2 >> 4 is 0xE, so 3 bytes. A continuation byte
    // matches no pattern and gives 0.
    const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text also counts byte by byte, which keeps the reads
    // below in bounds.
    if (length == 0 || length > text.size())
        return {lead, 1};
    // Keeps the payload bits of the lead, then adds six from each further byte: E2 82 AC gives
    // 0x2, 0x82, 0x20AC.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {lead, 1};
        c = c << 6 | (byte(i) & 0x3F);
    }
    return {c, length};
}

}  // namespace

std::size_t columnsOf(char32_t c) {
    // Looked up first, so a mark found in both tables would count as 0.
    if (within(kCombining, c))
        return 0;
    return within(kWide, c) ? 2 : 1;
}

FittedText fitToColumns(std::string_view text, std::size_t columns) {
    FittedText fitted;
    while (fitted.bytes < text.size()) {
        const auto [c, length] = decode(text.substr(fitted.bytes));
        const std::size_t width = columnsOf(c);
        // A wide character is not halved: with 3 columns, two of them yield 3 bytes and 2 columns.
        // Marks of width 0 still join when the columns are full.
        if (fitted.columns + width > columns)
            break;
        fitted.columns += width;
        fitted.bytes += length;
    }
    return fitted;
}

}  // namespace util::terminal
