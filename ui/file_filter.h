// The open-file dialog's filter text: pairs of a description and a file
// pattern, all separated by vertical bars ("Text files|*.txt|All|*.*"); one
// entry may hold several patterns separated by semicolons.
#pragma once

#include <string>
#include <vector>

namespace ui {

struct FilterEntry {
    std::string description;
    std::vector<std::string> patterns;
};

// Throws std::invalid_argument, naming the text, when a description has no
// pattern.
std::vector<FilterEntry> ParseFilter(const std::string& filter);

}  // namespace ui
