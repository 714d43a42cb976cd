#include "tests/hardness/install_on_damage.h"

#include <cctype>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "install/UPS.h"
#include "jet/base/error.h"
#include "jet/check/database_check.h"
#include "jet/table/journal_repair.h"
#include "util/recording_windowing.h"

namespace hardness {

namespace {

namespace fs = std::filesystem;

// What `jet4 check` finds in `database`, the file's name as '#'; a file that
// does not open is one problem, its error.
std::vector<std::string> Problems(const fs::path& database) {
    std::vector<std::string> problems;
    try {
        problems = jet::check::checkFile(database).problems;
    } catch (const jet::Error& e) {
        problems.push_back(e.what());
    }
    for (std::string& line : problems)
        for (std::size_t at; (at = line.find(database.string())) != std::string::npos;)
            line.replace(at, database.string().size(), "#");
    return problems;
}

// A problem line with each run of digits as '#'.
std::string WithoutNumbers(const std::string& line) {
    std::string out;
    for (char c : line)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            out += c;
        else if (out.empty() || out.back() != '#')
            out += '#';
    return out;
}

// The table a problem line names first ("table 'T': "), or "".
std::string TableOf(const std::string& line) {
    const std::size_t end = line.rfind("table '", 0) == 0 ? line.find("': ") : std::string::npos;
    return end == std::string::npos ? std::string() : line.substr(0, end + 3);
}

// The tables with a map that the input's problems name as listing a page past
// the end of the file. The check cannot read such a map, so it sees nothing
// else of it; once the install has grown the file, it reads the map and
// names its pages, the damaged ones inside the file and those the install
// appended alike: all of it the input's damage.
std::set<std::string> MapsPastTheEnd(const std::vector<std::string>& problems) {
    std::set<std::string> tables;
    for (const std::string& line : problems)
        if (line.find(", past the end of the file") != std::string::npos && !TableOf(line).empty())
            tables.insert(TableOf(line));
    return tables;
}

// The problems of the result that the input's check did not find.
std::vector<std::string> NewProblems(const std::vector<std::string>& input, const std::vector<std::string>& result) {
    std::set<std::string> found;
    for (const std::string& line : input) found.insert(WithoutNumbers(line));
    const std::set<std::string> unread = MapsPastTheEnd(input);
    std::vector<std::string> news;
    for (const std::string& line : result)
        if (!found.count(WithoutNumbers(line)) &&
            !(unread.count(TableOf(line)) && line.find("map") != std::string::npos))
            news.push_back(line);
    return news;
}

bool JournalRefused(const fs::path& database) {
    try {
        return jet::surveyJournal(database).finding == jet::JournalFinding::Refused;
    } catch (const jet::Error&) {
        return false;  // the file does not open: the install cannot write it either
    }
}

bool Install(const fs::path& database) {
    util::RecordingWindowing toolkit({util::BoxAnswer::Ok});
    util::ScopedToolkit installed(toolkit);
    try {
        return install::InstallService(install::BuiltInService(), database.string());
    } catch (const std::exception&) {
        return false;  // the programs' last resort: a box, then a failed run
    }
}

}  // namespace

std::string InstallBreaks(const fs::path& database, const DamagedFiles& files) {
    LayDamagedFiles(database, files);
    const bool refused = files.journalBeside && JournalRefused(database);
    const bool installed = Install(database);
    if (ReadBytes(database) == files.database) {
        if (!refused) return {};
        if (installed) return "the install reported success beside a refused journal";
        if (ReadBytes(JournalBeside(database)) != files.journal) return "a refused journal was changed or removed";
        return {};
    }
    if (refused) return "the database was written beside a refused journal";
    const fs::path input = database.parent_path() / ("input-" + database.filename().string());
    LayDamagedFiles(input, files);
    std::string news;
    for (const std::string& problem : NewProblems(Problems(input), Problems(database))) news += "\n  " + problem;
    return news.empty() ? std::string() : "the install left problems that the input did not have:" + news;
}

}  // namespace hardness
