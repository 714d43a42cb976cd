#include "util/console_windowing.h"

#include <istream>
#include <ostream>

#include "util/line_breaks.h"

namespace util {

namespace {

bool IsYes(std::string answer) {
    for (char& c : answer)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\r' || answer.back() == '\t'))
        answer.pop_back();
    return answer == "y" || answer == "yes";
}

}  // namespace

ConsoleWindowing::ConsoleWindowing(std::ostream& log, std::istream* terminal, bool assumeYes)
    : log_(log), terminal_(terminal), assumeYes_(assumeYes) {}

BoxAnswer ConsoleWindowing::MsgBox(const std::string& text, BoxStyle style, const std::string& title) {
    log_ << title << '\n' << WithLineFeeds(text) << '\n' << std::flush;
    // Only the confirmation asks; the other boxes have a single OK button.
    return style == BoxStyle::OkCancelQuestion ? Confirm() : BoxAnswer::Ok;
}

BoxAnswer ConsoleWindowing::Confirm() {
    if (assumeYes_) {
        log_ << "Answered OK by --yes.\n" << std::flush;
        return BoxAnswer::Ok;
    }
    if (!terminal_) {
        log_ << "No terminal to answer on: taken as Cancel (--yes answers OK).\n" << std::flush;
        return BoxAnswer::Cancel;
    }
    log_ << "OK? [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(*terminal_, answer)) {
        log_ << "\nNo answer: taken as Cancel.\n" << std::flush;
        return BoxAnswer::Cancel;
    }
    return IsYes(answer) ? BoxAnswer::Ok : BoxAnswer::Cancel;
}

// A terminal has no pointer to change.
void ConsoleWindowing::SetPointer(Pointer) {}

void ConsoleWindowing::SetStatusLine(const std::string& text) {
    log_ << "Status: " << text << '\n' << std::flush;
}

}  // namespace util
