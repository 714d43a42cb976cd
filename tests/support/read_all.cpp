/*
 * Opens a database and goes through its tables one by one, counting what it meets; each table is
 * scanned row by row and then walked once per index, and an error on the way ends the whole
 * reading.
 */
#include "tests/support/read_all.h"

#include "jet/table/table.h"

namespace testsupport {

void readTable(jet::Database& db, const std::string& name, ReadSummary& s) {
    auto table = db.table(name);
    ++s.tables;
    auto scanner = table->scan();
    jet::RowId id;
    while (scanner.next(id)) {
        ++s.rows;
        for (const auto& v : table->read(id))
            s.values += jet::isNull(v) ? 0 : 1;
    }
    for (std::size_t i = 0; i < table->def().realIndexes.size(); ++i) {
        auto walk = table->walkIndex(i);
        jet::index::IndexEntry entry;
        while (walk.next(entry)) {
            ++s.indexEntries;
            // The result is dropped and adds nothing to the counts; the call is made for the error
            // it raises when an entry's row cannot be read.
            table->read(entry.row, {});
        }
    }
}

ReadSummary readEverything(const std::filesystem::path& file, jet::OpenOptions options) {
    ReadSummary s;
    auto db = jet::Database::open(file, options);
    for (const auto& name : db->tableNames(true))
        readTable(*db, name, s);
    return s;
}

}  // namespace testsupport
