#include "tools/cli/reason.h"

namespace cli {

namespace {

// The engine's own words, which the platform's heading carries in
// parentheses at its end: they name what was found (the page, the journal).
std::string EngineWords(std::string text) {
    const std::size_t detail = text.find("(The ");
    if (detail == std::string::npos || !text.ends_with(')'))
        return text;
    text.pop_back();
    return text.substr(detail + 1);
}

}  // namespace

std::string Reason(std::string text) {
    if (const std::size_t journal = text.find("The journal '"); journal != std::string::npos) {
        text.erase(0, journal);
        if (text.ends_with(')'))
            text.pop_back();  // the detail's parenthesis
    } else {
        text = EngineWords(std::move(text));
    }
    while (text.ends_with('.') || text.ends_with(' '))
        text.pop_back();
    for (const char* denied : {"Permission denied", "Access is denied"})
        if (text.find(denied) != std::string::npos)
            return "permission denied: " + text;
    if (text.find("' is damaged: ") != std::string::npos && text.find("restore it from a backup") == std::string::npos)
        text += ": restore it from a backup (jet4 check lists every problem)";
    for (const char* full : {"No space left on device", "There is not enough space on the disk"})
        if (text.ends_with(full))
            text += ": make room on that disk, then run again";
    return text;
}

}  // namespace cli
