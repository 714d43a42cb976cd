#include "jet/format/where.h"

#include "jet/error.h"

namespace jet {

namespace {
std::string tablePart(const std::string& table) { return table.empty() ? "" : "table '" + table + "': "; }
}  // namespace

void Where::damaged(const std::string& what) const {
    throw Error(ErrorKind::Damaged, "The database '" + file + "' is damaged: " + tablePart(table) + what + ".");
}

void Where::unsupported(const std::string& what) const {
    throw Error(ErrorKind::Unsupported, "The database '" + file + "' cannot be read: " + tablePart(table) + what + ".");
}

}  // namespace jet
