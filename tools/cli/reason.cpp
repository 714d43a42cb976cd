#include "tools/cli/reason.h"

namespace cli {

std::string Reason(std::string text) {
    if (const std::size_t journal = text.find("The journal '"); journal != std::string::npos) {
        text.erase(0, journal);
        if (text.ends_with(')'))
            text.pop_back();  // the detail's parenthesis
    }
    while (text.ends_with('.') || text.ends_with(' '))
        text.pop_back();
    for (const char* denied : {"Permission denied", "Access is denied"})
        if (text.find(denied) != std::string::npos)
            return "permission denied: " + text;
    return text;
}

}  // namespace cli
