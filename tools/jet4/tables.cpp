/*
 * Prints table names one per line, in the order the database gives them; the --system flag is
 * passed on as a bool to tableNames.
 */
#include <iostream>

#include "jet/os/drive_path.h"
#include "jet/table/database.h"
#include "tools/jet4/commands.h"
#include "tools/jet4/options.h"

namespace jet4 {

int runTables(const Args& args) {
    Parsed p = parseArgs(args, {"--system"}, 1, 1);
    auto db = jet::Database::open(jet::os::pathFromUtf8(p.positional[0]));
    for (const auto& name : db->tableNames(p.flags.count("--system") > 0))
        std::cout << name << "\n";
    return 0;
}

}  // namespace jet4
