// Table::insert and Table::update: the database's write side for one table.
#include <optional>

#include "jet/base/error.h"
#include "jet/format/row_cursor.h"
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

// What the updated row at `id` now holds in the memo's columns, patched in:
// false where the memo cannot say it (no code for a new value, a row it does
// not hold, or one that does not read back).
bool patchRow(ScanMemo& memo, Pager& pager, const TableDef& def, RowId id, const ErrorContext& where) {
    try {
        const RowAt at = resolveRow(pager, def, id, where);
        const Table::ScannedRow row(at.bytes(), def, id, where);
        std::vector<ScanMemo::Stored> stored(memo.columns().size());
        for (std::size_t k = 0; k < stored.size(); ++k) {
            std::span<const std::uint8_t> bytes;
            if (row.stored(memo.columns()[k], bytes)) stored[k] = bytes;
        }
        memo.alsoDependOn(at.page.pageNo());
        return memo.patch(id, stored);
    } catch (const Error&) {
        return false;
    }
}

}  // namespace

RowId Table::insert(const Row& values) {
    requireWritable(*this);
    database().dropScanMemo(def_.tdefPage);  // a row it does not hold
    try {
        return RowWriter(pager(), mutableDef(), where()).insert(values);
    } catch (Error& e) {
        rethrowNoted(*this, e);
    }
}

void Table::update(RowId id, const std::vector<std::pair<std::size_t, Value>>& changes, Commit commit) {
    requireWritable(*this);
    // What a scan learned of the table, true up to this update: the row keeps
    // its id and the other rows their values (a moved row leaves a pointer in
    // its slot), so it stays true with this row's new values patched in. A
    // failed update leaves it out.
    std::shared_ptr<ScanMemo> memo = database().takeScanMemo(def_.tdefPage);
    try {
        RowWriter(pager(), mutableDef(), where(), updateSplice_).update(id, changes, commit);
    } catch (Error& e) {
        rethrowNoted(*this, e);
    }
    if (memo && patchRow(*memo, pager(), def_, id, where_)) {
        memo->carryTo(pager().generation());
        database().keepScanMemo(std::move(memo));
    }
}

}  // namespace jet
