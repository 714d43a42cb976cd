// Everything that reads a file, as the fuzzer runs it: open, catalog, every
// table scanned and every row decoded, every index walked with each entry's
// row looked up, and then the checker. Damage must surface as jet::Error,
// which this swallows; anything else escapes (a crash, a sanitizer report,
// another exception) and is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

namespace hardness {

// Which tables to read and check, by their place in the catalog; empty = all.
using TableFilter = std::function<bool(std::size_t table)>;

// Each table on its own: damage that stops one table (in the reader or the
// checker) does not hide the others.
void ReadAndCheck(const std::filesystem::path& file, const TableFilter& wanted = {});

// The pages ReadAndCheck fetches on a file: `open` what opening it reads (the
// header and the catalog), `tables[i]` what reading and checking the catalog's
// i-th table reads. Each step's outcome is a function of the pages it fetched,
// so on a copy whose changed pages miss both, table i is read and checked
// exactly as on the original: running it again would show nothing new.
struct Footprint {
    std::set<std::uint32_t> open;
    std::vector<std::set<std::uint32_t>> tables;
};
Footprint MeasureFootprint(const std::filesystem::path& file);

// The tables a copy of the measured file must run again, given the pages where
// it differs: every table when opening read one of them.
TableFilter TablesReaching(const Footprint& footprint, const std::set<std::uint32_t>& changedPages);

}  // namespace hardness
