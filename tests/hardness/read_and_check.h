// Everything that reads a file, as the fuzzer runs it: open, catalog, every
// table scanned and every row decoded, every index walked with each entry's
// row looked up, and then the checker. Damage must surface as jet::Error,
// which this swallows; anything else escapes (a crash, a sanitizer report,
// another exception) and is a finding.
#pragma once

#include <filesystem>

namespace hardness {

void ReadAndCheck(const std::filesystem::path& file);

}  // namespace hardness
