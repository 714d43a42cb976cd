/*
 * Parses a filter text by splitting it twice: at bars, keeping empty parts so that the pairing
 * holds, then at semicolons within each pattern part, dropping empty ones.
 */
#include "ui/file_filter.h"

#include <stdexcept>

namespace ui {

namespace {

std::vector<std::string> Split(const std::string& text, char separator, bool keepEmpty) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type end = text.find(separator, start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (keepEmpty || !part.empty())
            parts.push_back(std::move(part));
        // The last part has no separator after it and is stored before this return; an empty text
        // thus gives ParseFilter one empty part, an odd count that throws.
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

}  // namespace

std::vector<FilterEntry> ParseFilter(const std::string& filter) {
    const std::vector<std::string> parts = Split(filter, '|', true);
    if (parts.size() % 2 != 0)
        throw std::invalid_argument("the file filter \"" + filter +
                                    "\" does not pair each description with a pattern");
    std::vector<FilterEntry> entries;
    for (std::size_t i = 0; i < parts.size(); i += 2)
        entries.push_back({parts[i], Split(parts[i + 1], ';', false)});
    return entries;
}

}  // namespace ui
