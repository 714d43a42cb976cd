// The whole check of an open database, as `jet4 check` runs it, telling how
// far it has come.
#pragma once

#include <cstdint>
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

}  // namespace jet::check
