/*
 * Words an Outcome for standard output and the report, and reduces outcomes to exit statuses.
 * LineOf goes by the ending and, for a failure, adds what Changes finds in the fields; SummaryOf
 * counts endings, while RunStatus goes by what Status gives for them. No state is kept between
 * calls.
 */
#include "tools/cli/outcome.h"

#include <algorithm>

namespace cli {

namespace {

std::string Panels(std::size_t n) { return std::to_string(n) + (n == 1 ? " panel" : " panels"); }

// What a failure after a write kept, and what it left as it was.
std::string Changes(const Outcome& o) {
    // Asked before Changed(), whose fields settle nothing when the file could not be read again.
    if (!o.changesKnown)
        return "; the file could not be read again to tell what changed";
    if (!o.Changed())
        return ", nothing changed";
    // Changed() held, so at least one entry is kept and at most one is untouched: front() is
    // enough. A Master row added with no panel filled gives "; kept: Master row added; not
    // changed: Panel".
    std::vector<std::string> kept, untouched;
    (o.masterAdded ? kept : untouched).push_back(o.masterAdded ? "Master row added" : "Master");
    (o.panelsFilled > 0 ? kept : untouched).push_back(o.panelsFilled > 0 ? Panels(o.panelsFilled) + " filled" : "Panel");
    std::string text = "; kept: ";
    for (std::size_t i = 0; i < kept.size(); ++i)
        text += (i ? ", " : "") + kept[i];
    if (!untouched.empty())
        text += "; not changed: " + untouched.front();
    return text;
}

}  // namespace

ExitStatus Outcome::Status() const {
    // There is no default case, so a compiler that checks switches can point out an ending added
    // later. Partly done shares status 1 with a failure.
    switch (ending) {
    case Ending::Added:
    case Ending::AlreadyPresent: return kDone;
    case Ending::Cancelled: return kDeclined;
    case Ending::InUse: return kInUse;
    case Ending::PartlyDone:
    case Ending::Failed: break;
    }
    return kNotDone;
}

const char* EndingWord(Ending ending) {
    switch (ending) {
    case Ending::Added: return "added";
    case Ending::AlreadyPresent: return "already present";
    case Ending::PartlyDone: return "partly done";
    case Ending::Cancelled: return "cancelled";
    case Ending::InUse: return "in use";
    case Ending::Failed: break;
    }
    return "failed";
}

std::string LineOf(const Outcome& o) {
    const std::string head = o.path + ": ";
    switch (o.ending) {
    case Ending::Added:
        return head + "added (Master: " + (o.masterAdded ? "added" : "present") +
               ", panels filled: " + std::to_string(o.panelsFilled) + ")";
    case Ending::AlreadyPresent: return head + "already present, nothing changed";
    case Ending::PartlyDone:
        return head + "partly done (" + Panels(o.panelsLacking) + (o.panelsLacking == 1 ? " still lacks" : " still lack") +
               " the service), nothing changed: run again with --complete";
    case Ending::Cancelled: return head + "cancelled, nothing changed";
    case Ending::InUse: return head + "in use by another program, nothing changed: try again when it is closed";
    case Ending::Failed: break;
    }
    // Changes brings its own leading punctuation, so nothing stands between it and the reason.
    return head + "failed: " + o.reason + Changes(o);
}

std::string SummaryOf(const std::vector<Outcome>& outcomes) {
    const auto count = [&](Ending e) {
        return std::to_string(std::count_if(outcomes.begin(), outcomes.end(), [e](const Outcome& o) { return o.ending == e; }));
    };
    std::string text = count(Ending::Added) + " added, " + count(Ending::AlreadyPresent) + " already present, " +
                       count(Ending::PartlyDone) + " partly done, " + count(Ending::Failed) + " failed";
    // One database added and one in use give "1 added, 0 already present, 0 partly done, 0 failed,
    // 1 in use".
    for (const auto& [ending, words] : {std::pair{Ending::Cancelled, " cancelled"}, std::pair{Ending::InUse, " in use"}})
        if (const std::string n = count(ending); n != "0")
            text += ", " + n + words;
    return text;
}

ExitStatus RunStatus(const std::vector<Outcome>& outcomes) {
    const auto any = [&](ExitStatus s) {
        return std::any_of(outcomes.begin(), outcomes.end(), [s](const Outcome& o) { return o.Status() == s; });
    };
    // This order is the precedence, not the size of the numbers: one cancelled (3) and one in use
    // (75) give 75, and a failure beside them gives 1. No outcomes at all give 0.
    for (ExitStatus s : {kNotDone, kInUse, kDeclined})
        if (any(s))
            return s;
    return kDone;
}

}  // namespace cli
