/*
 * Inspects the journal beside a database, or gets a refused one out of the way by renaming it or
 * by applying it. Each entry point opens the database file itself, not through Database, and holds
 * that handle while Journal works on it. The two that change something call takeRefused first,
 * then pick a free name stamped with the time, and return the new name in its shown form.
 */
#include "jet/table/journal_repair.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "jet/os/drive_path.h"
#include "jet/os/file.h"
#include "jet/os/long_path.h"
#include "jet/os/system_file.h"
#include "jet/pager/journal.h"

namespace jet {

namespace {

std::unique_ptr<os::FileHandle> openFile(const std::filesystem::path& database, bool write) {
    const std::string shownAs = os::utf8Text(database);
    return os::FileHandle::open(os::resolveDrivePath(shownAs), write, shownAs);
}

// Now, as names beside the database carry it: 20270103T021900Z.
std::string stamp() {
    using namespace std::chrono;
    // The system clock counts in UTC, hence the Z; cutting it to whole days leaves the time of day
    // as the remainder.
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

// `base` + `tail`, or with "-2", "-3"... before `extension` where that
// names a file already.
std::filesystem::path freeName(const std::filesystem::path& base, const std::string& tail,
                               const std::filesystem::path& extension) {
    for (int n = 1;; ++n) {
        std::filesystem::path candidate = base;
        // The first try has no number: a second copy of orders.mdb within one second ends in
        // Z-2.mdb.
        candidate += tail + (n == 1 ? "" : "-" + std::to_string(n));
        candidate += extension;
        if (!os::SystemFile::lookUp(candidate))
            return candidate;
    }
}

void copyFile(os::FileHandle& from, const std::filesystem::path& to) {
    os::SystemFile copy = os::SystemFile::createNew(to);
    const std::filesystem::path shown = os::shownForm(to);
    std::vector<std::uint8_t> chunk(1u << 20);
    const std::uint64_t size = from.size();
    for (std::uint64_t at = 0; at < size; at += chunk.size()) {
        // The last part is cut to what is left: 2,500,000 bytes go as two chunks of 1,048,576 and
        // one of 402,848. An empty file skips the loop and still gives an empty copy.
        const auto part = std::span(chunk).first(static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - at)));
        from.read(at, part);
        copy.write(at, part, shown);
    }
    // The content is flushed first, then the folder that holds the new name, so that the copy is
    // on disk before the caller goes on to change the original.
    copy.flush(shown);
    os::SystemFile::flushFolder(to.parent_path(), shown);
}

}  // namespace

JournalSurvey surveyJournal(const std::filesystem::path& database) {
    const auto file = openFile(database, false);
    return Journal(*file).survey();
}

std::filesystem::path setJournalAside(const std::filesystem::path& database) {
    const auto file = openFile(database, true);
    Journal journal(*file);
    journal.takeRefused();
    std::filesystem::path to = freeName(file->finalPath(), "-journal-set-aside-" + stamp(), {});
    journal.setAside(to);
    return os::shownForm(to);
}

std::filesystem::path applyJournal(const std::filesystem::path& database) {
    const auto file = openFile(database, true);
    Journal journal(*file);
    journal.takeRefused();
    const std::filesystem::path& at = file->finalPath();
    std::filesystem::path base = at;
    // The extension is taken off here and put back by freeName after the stamp, so the copy of
    // orders.mdb still ends in .mdb.
    base.replace_extension();
    const std::filesystem::path copy = freeName(base, "-before-journal-" + stamp(), at.extension());
    // Must come before apply, which overwrites pages: if the copy fails, the exception leaves here
    // and the journal is not applied.
    copyFile(*file, copy);
    journal.apply();
    return os::shownForm(copy);
}

}  // namespace jet
