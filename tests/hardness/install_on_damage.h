// The install, run in this process on a damaged database and the journal
// beside it (when there is one), held to what it promises on any file. The
// install's fuzzer runs it on every input; the regression test on every kept
// finding.
#pragma once

#include <filesystem>
#include <string>

#include "tests/hardness/damage_script.h"

namespace hardness {

// Writes `files` at `database` and installs the service there as the window
// does (the confirmation answered OK), leaving the file as the install left
// it; the input's check runs on a copy beside it. Returns how the outcome broke the
// promise, empty when it kept it: either the database keeps every byte it
// had (and a refused journal beside it every byte too, and the install's
// result is false); or the check of the result (as `jet4 check` runs it)
// finds no problem that the check of the input did not find. A journal that
// matches its database whole may rightly have been applied: the input's
// check reads through it, as every reader does. Problems are compared with
// their numbers left out, since the rows the install writes move them; and
// where the input's check found a map of a table listing a page past the end
// of the file, which it could not read further, the problems of that table's
// maps are all the input's.
std::string InstallBreaks(const std::filesystem::path& database, const DamagedFiles& files);

}  // namespace hardness
