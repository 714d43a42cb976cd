#include "tests/hardness/install_on_damage.h"

#include <cctype>
#include <exception>
#include <set>
#include <string>

#include "install/UPS.h"
#include "jet/base/error.h"
#include "jet/check/database_check.h"
#include "jet/table/journal_repair.h"
#include "util/recording_windowing.h"

namespace hardness {

namespace {

namespace fs = std::filesystem;

// A problem line of the check of `database` with the file's name and each
// run of digits as '#'.
std::string Plain(std::string line, const fs::path& database) {
    for (std::size_t at; (at = line.find(database.string())) != std::string::npos;)
        line.replace(at, database.string().size(), "#");
    std::string out;
    for (char c : line)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            out += c;
        else if (out.empty() || out.back() != '#')
            out += '#';
    return out;
}

// What `jet4 check` finds, plain; a file that does not open is one problem,
// its error.
std::set<std::string> Problems(const fs::path& database) {
    std::set<std::string> problems;
    try {
        for (const std::string& line : jet::check::checkFile(database).problems)
            problems.insert(Plain(line, database));
    } catch (const jet::Error& e) {
        problems.insert(Plain(e.what(), database));
    }
    return problems;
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
    const std::set<std::string> before = Problems(input);
    std::string news;
    for (const std::string& problem : Problems(database))
        if (!before.count(problem)) news += "\n  " + problem;
    return news.empty() ? std::string() : "the install left problems that the input did not have:" + news;
}

}  // namespace hardness
