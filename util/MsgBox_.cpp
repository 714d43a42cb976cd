#include "util/MsgBox_.h"

#include "util/windowing.h"

namespace util {

namespace {

const std::string kDefaultText = "Process has failed !";

// Only a zero-length text counts as missing: blanks are shown as they are.
const std::string& OrDefault(const std::string& text) { return text.empty() ? kDefaultText : text; }

}  // namespace

void ReportError(const std::string& description, const std::string& headline, const std::string& title) {
    // Four lines joined by single carriage returns: headline, empty line,
    // the fixed lead-in, the description (nothing after it).
    const std::string message =
        OrDefault(headline) + "\r\r" + "The following error has occurred:" + "\r" + description;
    Toolkit().MsgBox(message, BoxStyle::OkWarning, OrDefault(title));
}

}  // namespace util
