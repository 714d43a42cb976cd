#include <iostream>
#include <optional>
#include <vector>

#include "jet/base/error.h"
#include "jet/check/database_check.h"
#include "jet/os/drive_path.h"
#include "tools/jet4/commands.h"
#include "tools/jet4/options.h"
#include "tools/jet4/progress.h"

namespace jet4 {

namespace {

// The checker's result, with the pages it has looked at shown as they come.
jet::check::CheckResult checkShowingPages(const std::filesystem::path& path) {
    std::optional<Progress> progress;
    return jet::check::checkFile(path, {[&](std::uint32_t pages) {
                                            progress.emplace("check", "pages", pages, Progress::Output::AtTheEnd);
                                            return progress->shown();
                                        },
                                        [&](std::uint64_t read) { progress->update(read); }});
}

}  // namespace

// Problem lines, note lines, then one verdict line; exit 0 only when clean.
// Damage that stops the open is what a check is for: one problem. A file
// that cannot be read at all (missing, another format, refused by the
// system, in use) is an error of the run, told on standard error.
int runCheck(const Args& args) {
    Parsed p = parseArgs(args, {}, 1, 1);
    jet::check::CheckResult result;
    try {
        result = checkShowingPages(jet::os::pathFromUtf8(p.positional[0]));
    } catch (const jet::Error& e) {
        if (e.kind() != jet::ErrorKind::Damaged)
            throw;
        std::cout << e.what() << "\nFAIL problems=1\n";
        return 1;
    }
    for (const std::string& line : result.problems) std::cout << line << "\n";
    for (const std::string& line : result.notes) std::cout << "note: " << line << "\n";
    if (!result.ok()) {
        std::cout << "FAIL problems=" << result.problems.size() << "\n";
        return 1;
    }
    std::cout << "OK tables=" << result.tables << " rows=" << result.rows << " indexes=" << result.indexes
              << " entries=" << result.entries << "\n";
    return 0;
}

}  // namespace jet4
