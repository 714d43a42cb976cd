// The whole check of an open database, as `jet4 check` runs it, telling how
// far it has come.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "jet/check/checker.h"

namespace jet {
class Database;
}  // namespace jet

namespace jet::check {

// Told, before the first page is read, how many pages the file has (false:
// nothing more is wanted), then every 256 pages how many distinct pages the
// check has read: each page counts once, however often the check comes back
// to it.
struct PagesRead {
    std::function<bool(std::uint32_t pages)> start;
    std::function<void(std::uint64_t read)> update;
};

CheckResult checkDatabase(Database& db, const PagesRead& pagesRead = {});

// The file that `path` names, opened for reading and checked: a journal
// beside it that must not be applied leaves the file's state unknown, a
// problem; any other notice of the open is a note. Throws Error when the
// file cannot be opened.
CheckResult checkFile(const std::filesystem::path& path, const PagesRead& pagesRead = {});

}  // namespace jet::check
