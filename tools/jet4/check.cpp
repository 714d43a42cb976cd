#include <iostream>

#include "jet/error.h"
#include "jet/index/checker.h"
#include "jet/os/drive_path.h"
#include "jet/table/database.h"
#include "tools/jet4/commands.h"
#include "tools/jet4/options.h"

namespace jet4 {

// Problem lines, note lines, then one verdict line; exit 0 only when clean.
int runCheck(const Args& args) {
    Parsed p = parseArgs(args, {}, 1, 1);
    jet::index::CheckResult result;
    try {
        auto db = jet::Database::open(jet::os::pathFromUtf8(p.positional[0]));
        result = jet::index::checkDatabase(db->pager(), db->catalog(), db->where());
    } catch (const jet::Error& e) {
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
