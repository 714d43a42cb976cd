// Table::insert and Table::update: the database's write side for one table.
#include "jet/base/error.h"
#include "jet/os/drive_path.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/row_writer.h"
#include "jet/table/table.h"

namespace jet {

namespace {

void requireWritable(Table& table) {
    if (!table.database().writable())
        throw Error(ErrorKind::Usage, "The database '" + os::utf8Text(table.database().path()) +
                                          "' is open for reading only; table '" + table.def().name +
                                          "' cannot be changed.");
    table.database().refuseWriteIfDamaged();
    // Its definition (counters, maps) may say more than the file holds now.
    if (table.pager().epoch() != table.epoch())
        throw Error(ErrorKind::Usage, "The table '" + table.def().name + "' of '" +
                                          os::utf8Text(table.database().path()) +
                                          "' was read before changes to the database were undone: open it again.");
}

// The damage a write's checks found stops every later write too.
[[noreturn]] void rethrowNoted(Table& table, const Error& e) {
    try {
        table.where().rethrowLocated(e);
    } catch (const Error& located) {
        table.database().noteDamage(located);
        throw;
    }
}

}  // namespace

RowId Table::insert(const Row& values) {
    requireWritable(*this);
    try {
        return RowWriter(pager(), mutableDef(), where()).insert(values);
    } catch (const Error& e) {
        rethrowNoted(*this, e);
    }
}

void Table::update(RowId id, const std::vector<std::pair<std::size_t, Value>>& changes, Commit commit) {
    requireWritable(*this);
    try {
        RowWriter(pager(), mutableDef(), where()).update(id, changes, commit);
    } catch (const Error& e) {
        rethrowNoted(*this, e);
    }
}

}  // namespace jet
