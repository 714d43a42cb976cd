/*
 * Runs a table step's check query and reports its answer.
 */
#include "install/existence_check.h"

#include "db/Connection.h"

namespace install {

bool ServiceFound(const std::string& path, const std::string& sql, bool& failed) {
    failed = false;
    if (db::RecordExists(path, sql, "", failed))
        return true;
    // False here means the query ran and found no row.
    return failed;
}

}  // namespace install
