// Table::insert and Table::update: the database's write side for one table.
#include "jet/base/error.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/row_writer.h"
#include "jet/table/table.h"

namespace jet {

namespace {

void requireWritable(Table& table) {
    if (!table.database().writable())
        table.where().fail(ErrorKind::Usage, "the database is open for reading only; the table cannot be changed");
    table.database().refuseWriteIfDamaged();
    // Its definition (counters, maps) may say more than the file holds now.
    if (table.pager().epoch() != table.epoch())
        table.where().fail(ErrorKind::Usage,
                           "the table was read before changes to the database were undone: open it again");
}

// The damage a write's checks found stops every later write too.
[[noreturn]] void rethrowNoted(Table& table, Error& e) {
    e.locate(table.where());
    table.database().noteDamage(e);
    throw;
}

}  // namespace

RowId Table::insert(const Row& values) {
    requireWritable(*this);
    try {
        return RowWriter(pager(), mutableDef(), where()).insert(values);
    } catch (Error& e) {
        rethrowNoted(*this, e);
    }
}

void Table::update(RowId id, const std::vector<std::pair<std::size_t, Value>>& changes, Commit commit) {
    requireWritable(*this);
    try {
        RowWriter(pager(), mutableDef(), where(), updateSplice_).update(id, changes, commit);
    } catch (Error& e) {
        rethrowNoted(*this, e);
    }
}

}  // namespace jet
