// Reads every part of a database the reader knows: each table's definition,
// every row in full, every index walked with each entry's row looked up.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "jet/table/database.h"

namespace testsupport {

struct ReadSummary {
    std::size_t tables = 0;
    std::size_t rows = 0;
    std::size_t values = 0;        // non-NULL values
    std::size_t indexEntries = 0;
};

// Throws jet::Error at the first thing that cannot be read.
ReadSummary readEverything(const std::filesystem::path& file, jet::OpenOptions options = {});
// The same for one table of an open database, adding to `s`.
void readTable(jet::Database& db, const std::string& name, ReadSummary& s);

}  // namespace testsupport
