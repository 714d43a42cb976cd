// What an installation may leave in a Parcelon fixture, and the checks the
// hardness tests run after a fault or a race: every row read through the
// engine, compared with the file before the install.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jet/table/table.h"

namespace hardness {

// Every live row of a table, in scan order.
std::vector<jet::Row> ReadRows(const std::filesystem::path& file, const std::string& table);

// The Parcelon fixture as it was before the install.
struct Original {
    explicit Original(const std::filesystem::path& file);
    std::filesystem::path file;
    std::map<std::string, std::vector<jet::Row>> tables;  // Master, Panel, Settings, Shipment
};

// Problems found in `file` after an install on a copy of `before` that may
// have stopped anywhere: each row it wrote complete or absent, the rows it
// did not write unchanged, no row twice. Empty when all is well.
std::vector<std::string> RowProblems(const Original& before, const std::filesystem::path& file);

// `jet4 check` problem lines that a write stopped between two pages may
// leave, by the write order: a row saved before its index entries, and index
// pages listed in a usage map before the tree links them. The rest is damage.
std::vector<std::string> UnadmittedDamage(const std::filesystem::path& file);

// The whole check after an install: both of the above.
std::vector<std::string> InstallDamage(const Original& before, const std::filesystem::path& file);

}  // namespace hardness
