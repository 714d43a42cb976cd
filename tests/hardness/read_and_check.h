// Everything that reads a file, as the fuzzer runs it: open, catalog, every
// table scanned and every row decoded, every index walked with each entry's
// row looked up, a scan on several threads compared with a plain one, then
// the checker, table by table, and its check of the global page map. Damage must surface as jet::Error, which this swallows;
// anything else escapes (a crash, a sanitizer report, another exception) and
// is a finding.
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
// The steps to run: those tables, and the check of the global page map or not.
struct Steps {
    TableFilter tables;
    bool pageMap = true;
};

// Each table on its own: damage that stops one table (in the reader or the
// checker) does not hide the others.
void ReadAndCheck(const std::filesystem::path& file, const Steps& steps = {});

// The pages ReadAndCheck fetches on a file: `open` what opening it reads (the
// header and the catalog), `tables[i]` what reading and checking the catalog's
// i-th table reads, `pageMap` what the page-map check reads. Each step's
// outcome is a function of the pages it fetched, so on a copy whose changed
// pages miss both, the step runs exactly as on the original: running it
// again would show nothing new.
struct Footprint {
    std::set<std::uint32_t> open;
    std::vector<std::set<std::uint32_t>> tables;
    std::set<std::uint32_t> pageMap;
};
Footprint MeasureFootprint(const std::filesystem::path& file);

// The steps a copy of the measured file must run again, given the pages where
// it differs: every step when opening read one of them.
Steps StepsReaching(const Footprint& footprint, const std::set<std::uint32_t>& changedPages);

}  // namespace hardness
