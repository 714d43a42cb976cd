#include "install/existence_check.h"

#include "db/Connection.h"

bool ServiceFound(const std::string& path, const std::string& sql, bool& failed) {
    failed = false;
    if (RecordExists(path, sql, "", failed))
        return true;
    return failed;
}
