/*
 * Wraps a caller's short phrase in a full sentence naming the file and, if set, the table, so
 * phrases should start in lower case and carry no full stop.
 */
#include "jet/format/where.h"

#include <cctype>

#include "jet/base/error.h"

namespace jet {

namespace {
std::string tablePart(const std::string& table) { return table.empty() ? "" : "table '" + table + "': "; }
}  // namespace

void Where::damaged(const std::string& what) const {
    throw Error(ErrorKind::Damaged, "The database '" + file + "' is damaged: " + tablePart(table) + what + ".");
}

void Where::rethrowLocated(const Error& caught) const {
    std::string what = caught.what();
    // Text that already opens this way has been located once, and wrapping it again would name the
    // file twice.
    if (caught.kind() != ErrorKind::Damaged || what.rfind("The database", 0) == 0)
        throw;
    what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
    damaged(what);
}

void Where::unsupported(const std::string& what) const {
    throw Error(ErrorKind::Unsupported, "The database '" + file + "' cannot be read: " + tablePart(table) + what + ".");
}

}  // namespace jet
