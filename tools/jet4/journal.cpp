// jet4 journal: what the journal beside a database holds and what an open
// would do with it; for a refused one, the two ways out.
#include <iostream>
#include <string>
#include <vector>

#include "jet/base/error.h"
#include "jet/os/drive_path.h"
#include "jet/table/journal_repair.h"
#include "tools/jet4/commands.h"
#include "tools/jet4/options.h"

namespace jet4 {

namespace {

using Holds = jet::JournalSurvey::Holds;

// Goes through UTF-8 text first, so a path prints in the same form as the database argument, which
// is already text.
std::string quoted(const std::filesystem::path& path) { return jet::inQuotes(jet::os::utf8Text(path)); }

// The numbers of the pages that hold `holds`, runs of neighbours as "a-b".
std::string pagesHolding(const jet::JournalSurvey& survey, Holds holds, std::size_t& count) {
    std::string text;
    // The caller's variable is reset here because the loop below only adds to it.
    count = 0;
    const auto& pages = survey.pages;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].second != holds)
            continue;
        std::size_t end = i;
        // A run grows only while the next entry has the same state and a page number exactly one
        // higher. Pages 3, 4, 5 and 9 in the same state give "3-5, 9" and a count of 4. The bound
        // is tested first, so `end + 1` never indexes past the last entry.
        while (end + 1 < pages.size() && pages[end + 1].second == holds && pages[end + 1].first == pages[end].first + 1)
            ++end;
        text += (text.empty() ? "" : ", ") + std::to_string(pages[i].first) +
                (end > i ? "-" + std::to_string(pages[end].first) : "");
        count += end - i + 1;
        // Resume at the last page of the run; the loop's own increment then steps past it.
        i = end;
    }
    return text;
}

// Goes from the least known to the most: no journal, then a journal without a completed header,
// each ending the report early. After that come the version, the page details if the journal is
// valid, and the finding.
void report(const std::string& database, const jet::JournalSurvey& survey) {
    if (!survey.found) {
        std::cout << "No journal is beside " << jet::inQuotes(database) << ": nothing to undo.\n";
        return;
    }
    std::cout << "journal: " << quoted(survey.path) << "\n"
              << "length: " << survey.length << " bytes\n";
    if (!survey.header) {
        std::cout << "It holds no change (its header was never completed): the database was not written. The next "
                     "program of ours that opens the database for writing removes it.\n";
        return;
    }
    std::cout << "format version: " << survey.version << "\n";
    // An invalid journal skips the lengths and page lists, but its version and the finding are
    // still told.
    if (survey.valid) {
        std::cout << "database length: " << survey.originalLength << " bytes before the change, "
                  << survey.databaseLength << " bytes now\n"
                  << "pages: " << survey.pages.size() << "\n";
        const std::pair<Holds, const char*> kinds[] = {{Holds::Original, "holding the original"},
                                                        {Holds::Ours, "holding what the change wrote"},
                                                        {Holds::Something, "holding something else"}};
        for (const auto& [holds, what] : kinds) {
            std::size_t count = 0;
            // Must come before the output line, since this call is what fills `count`. With no
            // pages in a state the line ends at "0", without empty brackets.
            const std::string pages = pagesHolding(survey, holds, count);
            std::cout << "  " << what << ": " << count << (count ? " (" + pages + ")" : "") << "\n";
        }
    }
    switch (survey.finding) {
    case jet::JournalFinding::None:
        break;
    case jet::JournalFinding::Hot:
        std::cout << "It is an interrupted change of this database: the next program of ours that opens it for "
                     "writing rolls it back (readers read the database as it was before the change).\n";
        break;
    case jet::JournalFinding::Refused:
        std::cout << "It is refused: " << survey.why << ". Writers do not write the database while it is there.\n";
        // The two commands are offered only for a journal that matches this database.
        if (survey.matches)
            std::cout << "jet4 journal --set-aside " << jet::inQuotes(database)
                      << " renames it, after which the database is used as it stands; jet4 journal --apply "
                      << jet::inQuotes(database)
                      << " copies the database beside itself, then restores the pages the journal holds even over "
                         "changes made since.\n";
        else
            std::cout << "Its page 0 or its length is not this database's: neither --set-aside nor --apply acts on "
                         "it.\n";
        break;
    }
}

}  // namespace

// Without a flag this only surveys and reports, and returns 0 even when the journal is refused;
// failures leave as exceptions.
int runJournal(const Args& args) {
    const Parsed p = parseArgs(args, {"--set-aside", "--apply"}, 1, 1);
    const bool setAside = p.flags.count("--set-aside") != 0;
    const bool apply = p.flags.count("--apply") != 0;
    // Checked before the path is used, so a contradictory request changes nothing on disk.
    if (setAside && apply)
        throw UsageError("--set-aside and --apply exclude each other");
    const std::string& database = p.positional[0];
    const std::filesystem::path path = jet::os::pathFromUtf8(database);
    if (setAside) {
        // The message follows the call, so a rename that throws is never announced as done.
        const std::filesystem::path to = jet::setJournalAside(path);
        std::cout << "The journal was renamed " << quoted(to) << ": " << jet::inQuotes(database)
                  << " is used as it stands.\n";
    } else if (apply) {
        const std::filesystem::path copy = jet::applyJournal(path);
        std::cout << "The database was copied to " << quoted(copy) << ", then the journal was applied to "
                  << jet::inQuotes(database) << " and removed.\n";
    } else {
        report(database, jet::surveyJournal(path));
    }
    return 0;
}

}  // namespace jet4
