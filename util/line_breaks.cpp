/*
 * Copies the text byte by byte, so UTF-8 passes through unchanged.
 */
#include "util/line_breaks.h"

namespace util {

std::string WithLineFeeds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        // Skips the LF of a pair: "a\r\nb" gives "a\nb".
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return out;
}

}  // namespace util
