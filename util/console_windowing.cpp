#include "util/console_windowing.h"

#include <exception>
#include <istream>
#include <optional>
#include <ostream>

#include "util/line_breaks.h"

namespace util {

namespace {

enum class Typed { Ok, Cancel, All };

// Letter case and surrounding blanks do not count. OK is the box's own
// button; an empty answer takes the default, No.
std::optional<Typed> Meaning(std::string answer) {
    for (char& c : answer)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const auto first = answer.find_first_not_of(" \t\r");
    answer = first == std::string::npos ? "" : answer.substr(first, answer.find_last_not_of(" \t\r") - first + 1);
    if (answer == "y" || answer == "yes" || answer == "ok")
        return Typed::Ok;
    if (answer == "all")
        return Typed::All;
    if (answer.empty() || answer == "n" || answer == "no" || answer == "cancel")
        return Typed::Cancel;
    return std::nullopt;
}

// The error box's description: what follows its fixed lead-in (MsgBox_.cpp).
std::optional<std::string> ErrorDescription(const std::string& text) {
    const std::string leadIn = "The following error has occurred:\r";
    const std::size_t at = text.find(leadIn);
    if (at == std::string::npos)
        return std::nullopt;
    return text.substr(at + leadIn.size());
}

// The Master step writes one text per column, "Adding service settings I of
// N"; a line each shows only the first and the last of them.
bool InnerColumnText(const std::string& text) {
    const std::string stem = "Adding service settings ";
    if (!text.starts_with(stem))
        return false;
    const std::size_t of = text.find(" of ", stem.size());
    if (of == std::string::npos)
        return false;
    try {
        const unsigned long column = std::stoul(text.substr(stem.size(), of - stem.size()));
        const unsigned long count = std::stoul(text.substr(of + 4));
        return column != 0 && column + 1 != count;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

ConsoleWindowing::ConsoleWindowing(std::ostream& log, StatusTexts status, Confirmation confirmation,
                                   std::size_t columns)
    : log_(log),
      status_(status),
      confirmation_(std::move(confirmation)),
      database_{confirmation_.file},
      line_(log, columns) {}

void ConsoleWindowing::Begin(const Database& database) {
    database_ = database;
    declined_ = false;
    headed_ = false;
    errors_.clear();
    pace_ = {};
}

BoxAnswer ConsoleWindowing::MsgBox(const std::string& text, BoxStyle style, const std::string& title) {
    ClearStatusLine();
    // In a run over several databases the boxes of each are headed by its name.
    if (database_.count > 1 && !headed_) {
        log_ << Place() << database_.file << ":\n";
        headed_ = true;
    }
    if (std::optional<std::string> description = ErrorDescription(text))
        errors_.push_back(std::move(*description));
    // A title that only repeats the headline is written once.
    const std::string lines = WithLineFeeds(text);
    if (lines != title && !lines.starts_with(title + "\n"))
        log_ << title << '\n';
    log_ << lines << '\n' << std::flush;
    // Only the confirmation asks; the other boxes have a single OK button.
    if (style != BoxStyle::OkCancelQuestion)
        return BoxAnswer::Ok;
    const BoxAnswer answer = Confirm();
    declined_ = declined_ || answer != BoxAnswer::Ok;
    return answer;
}

BoxAnswer ConsoleWindowing::Confirm() {
    if (confirmation_.assumeYes) {
        log_ << "Answered OK by --yes.\n" << std::flush;
        return BoxAnswer::Ok;
    }
    if (yesToAll_) {
        log_ << "Answered OK by \"all\".\n" << std::flush;
        return BoxAnswer::Ok;
    }
    if (!confirmation_.terminal) {
        log_ << "No terminal to answer on: taken as Cancel (--yes answers OK).\n" << std::flush;
        return BoxAnswer::Cancel;
    }
    return Ask();
}

BoxAnswer ConsoleWindowing::Ask() {
    log_ << "OK to change " << database_.file << (database_.count > 1 ? "? [y/N/all] " : "? [y/N] ") << std::flush;
    for (std::string typed; std::getline(*confirmation_.terminal, typed);) {
        if (const std::optional<Typed> answer = Meaning(typed)) {
            yesToAll_ = *answer == Typed::All;
            return *answer == Typed::Cancel ? BoxAnswer::Cancel : BoxAnswer::Ok;
        }
        log_ << (database_.count > 1 ? "Please answer y (or yes, ok), n (or no) or all: "
                                     : "Please answer y (or yes, ok) or n (or no): ")
             << std::flush;
    }
    log_ << "\nNo answer: taken as Cancel.\n" << std::flush;
    return BoxAnswer::Cancel;
}

// A console has no pointer to change.
void ConsoleWindowing::SetPointer(Pointer) {}

void ConsoleWindowing::SetStatusLine(const std::string& text) {
    if (status_ == StatusTexts::EveryText && InnerColumnText(text))
        return;
    Tell("Status: " + text);
}

void ConsoleWindowing::ShowPanelProgress(std::size_t visited, std::size_t filled) {
    // The last count is told whenever it comes: it is the step's outcome.
    const bool last = visited >= database_.panels;
    if (status_ == StatusTexts::Hidden || (!pace_.Due() && !last))
        return;
    Tell("Panels with the template: " + std::to_string(visited) + " of " + std::to_string(database_.panels) +
         " visited, " + std::to_string(filled) + " filled");
}

void ConsoleWindowing::Tell(const std::string& text) {
    if (status_ == StatusTexts::OneLine)
        line_.Show(Place() + text);
    else if (status_ == StatusTexts::EveryText)
        log_ << Place() << text << '\n' << std::flush;
}

std::string ConsoleWindowing::Place() const {
    if (database_.count <= 1)
        return {};
    return "(" + std::to_string(database_.number) + " of " + std::to_string(database_.count) + ") ";
}

void ConsoleWindowing::ClearStatusLine() { line_.Clear(); }

}  // namespace util
