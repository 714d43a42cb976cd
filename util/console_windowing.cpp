/*
 * Carries out the windowing operations as text on a log stream. MsgBox prints each box and returns
 * OK at once, except for the confirmation, which goes through Confirm and, if neither --yes nor a
 * missing terminal settles it, on to Ask. Status texts share the stream, so MsgBox first clears
 * the status line.
 */
#include "util/console_windowing.h"

#include <istream>
#include <optional>
#include <ostream>

#include "util/line_breaks.h"

namespace util {

namespace {

// Letter case and surrounding blanks do not count. OK is the box's own
// button; an empty answer takes the default, No.
std::optional<BoxAnswer> Meaning(std::string answer) {
    for (char& c : answer)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const auto first = answer.find_first_not_of(" \t\r");
    // " Yes " is lowered and trimmed to "yes"; a line of blanks alone becomes empty and so counts
    // as Cancel.
    answer = first == std::string::npos ? "" : answer.substr(first, answer.find_last_not_of(" \t\r") - first + 1);
    if (answer == "y" || answer == "yes" || answer == "ok")
        return BoxAnswer::Ok;
    if (answer.empty() || answer == "n" || answer == "no" || answer == "cancel")
        return BoxAnswer::Cancel;
    // Neither yes nor no: Ask prompts again.
    return std::nullopt;
}

}  // namespace

ConsoleWindowing::ConsoleWindowing(std::ostream& log, StatusTexts status, Confirmation confirmation)
    : log_(log), status_(status), confirmation_(std::move(confirmation)), line_(log) {}

BoxAnswer ConsoleWindowing::MsgBox(const std::string& text, BoxStyle style, const std::string& title) {
    ClearStatusLine();
    log_ << title << '\n' << WithLineFeeds(text) << '\n' << std::flush;
    // Only the confirmation asks; the other boxes have a single OK button.
    if (style != BoxStyle::OkCancelQuestion)
        return BoxAnswer::Ok;
    const BoxAnswer answer = Confirm();
    // Once set it stays set, even if a later confirmation is answered with OK.
    declined_ = declined_ || answer != BoxAnswer::Ok;
    return answer;
}

BoxAnswer ConsoleWindowing::Confirm() {
    // Tested before the terminal, so --yes also works where there is none, and nothing is read
    // where there is one.
    if (confirmation_.assumeYes) {
        log_ << "Answered OK by --yes.\n" << std::flush;
        return BoxAnswer::Ok;
    }
    if (!confirmation_.terminal) {
        log_ << "No terminal to answer on: taken as Cancel (--yes answers OK).\n" << std::flush;
        return BoxAnswer::Cancel;
    }
    return Ask();
}

BoxAnswer ConsoleWindowing::Ask() {
    log_ << "OK to change " << confirmation_.file << "? [y/N] " << std::flush;
    // Repeats until an answer is understood; the loop ends without one only when reading fails, as
    // at end of input, and that counts as Cancel.
    for (std::string typed; std::getline(*confirmation_.terminal, typed);) {
        if (const std::optional<BoxAnswer> answer = Meaning(typed))
            return *answer;
        log_ << "Please answer y (or yes, ok) or n (or no): " << std::flush;
    }
    log_ << "\nNo answer: taken as Cancel.\n" << std::flush;
    return BoxAnswer::Cancel;
}

// A console has no pointer to change.
void ConsoleWindowing::SetPointer(Pointer) {}

void ConsoleWindowing::SetStatusLine(const std::string& text) {
    if (status_ == StatusTexts::OneLine)
        line_.Show("Status: " + text);
    else if (status_ == StatusTexts::EveryText)
        log_ << "Status: " << text << '\n' << std::flush;
}

void ConsoleWindowing::ShowPanelProgress(std::size_t visited, std::size_t filled) {
    // The pace is consulted only in OneLine mode; calls that come when it is not due are dropped,
    // not queued.
    if (status_ == StatusTexts::OneLine && pace_.Due())
        line_.Show("Panels with the template: " + std::to_string(visited) + " visited, " + std::to_string(filled) +
                   " filled");
}

void ConsoleWindowing::ClearStatusLine() { line_.Clear(); }

}  // namespace util
