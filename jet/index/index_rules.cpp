/*
 * Works out what a real index demands of a row and whether the row meets it. The demands come from
 * the index's flag bits together with the logical indexes that use it. checkRowKey joins the small
 * tests in a fixed order: nulls, then whether there is an entry at all, then the encoded key and
 * the caller's lookup. No state is kept, and `real` must be a valid position in table.realIndexes,
 * as it is not checked here.
 */
#include "jet/index/index_rules.h"

#include <algorithm>

#include "jet/index/key_encoding.h"

namespace jet::index {
namespace {

bool nullInKey(const TableDef& table, const IndexColumn& ic, const std::vector<Value>& row) {
    const std::size_t pos = columnPosition(table, ic.columnNumber);
    // A row shorter than the column list counts as having no null in the columns it lacks.
    return table.columns[pos].type != ColumnType::Bool && pos < row.size() && isNull(row[pos]);
}

bool pendingAutoNumber(const ColumnDef& column, const Value& value, AutoNumbers autoNumbers) {
    return autoNumbers == AutoNumbers::Pending && (column.isAutoLong() || column.isAutoGuid()) && isNull(value);
}

}  // namespace

bool isPrimaryKey(const TableDef& table, std::size_t real) {
    // Several logical indexes can share one real index, so one primary key among them is enough.
    return std::any_of(table.logicalIndexes.begin(), table.logicalIndexes.end(), [&](const LogicalIndexDef& l) {
        return l.realIndex == real && l.type == LogicalIndexType::PrimaryKey;
    });
}

bool isUnique(const TableDef& table, std::size_t real) {
    return (table.realIndexes[real].flags & kUniqueFlag) || isPrimaryKey(table, real);
}

bool isRequired(const TableDef& table, std::size_t real) {
    return (table.realIndexes[real].flags & kRequiredFlag) || isPrimaryKey(table, real);
}

bool ignoresNulls(const TableDef& table, std::size_t real) { return table.realIndexes[real].flags & kIgnoreNullsFlag; }

bool keyColumnsAllNull(const TableDef& table, const RealIndexDef& index, const std::vector<Value>& row) {
    return std::all_of(index.columns.begin(), index.columns.end(),
                       [&](const IndexColumn& ic) { return nullInKey(table, ic, row); });
}

bool anyKeyColumnNull(const TableDef& table, const RealIndexDef& index, const std::vector<Value>& row) {
    return std::any_of(index.columns.begin(), index.columns.end(),
                       [&](const IndexColumn& ic) { return nullInKey(table, ic, row); });
}

bool hasEntry(const TableDef& table, std::size_t real, const std::vector<Value>& row) {
    return !(ignoresNulls(table, real) && keyColumnsAllNull(table, table.realIndexes[real], row));
}

bool mustBeDistinct(const TableDef& table, std::size_t real, bool allNull) { return isUnique(table, real) && !allNull; }

std::optional<KeyViolation> checkRowKey(const TableDef& table, std::size_t real, const std::vector<Value>& row,
                                        AutoNumbers autoNumbers, const EqualKeyLookup& holdsEqualKey) {
    const RealIndexDef& index = table.realIndexes[real];
    bool pending = false;
    for (const IndexColumn& ic : index.columns) {
        const std::size_t pos = columnPosition(table, ic.columnNumber);
        // This test comes before the null test, or a new row's unset auto-number would be refused
        // in a primary key. The loop still goes on, so a null in another key column is found.
        if (pos < row.size() && pendingAutoNumber(table.columns[pos], row[pos], autoNumbers)) {
            pending = true;
        } else if (isRequired(table, real) && nullInKey(table, ic, row)) {
            return KeyViolation{KeyViolation::Rule::NullInRequired, pos};
        }
    }
    // A row without an entry can collide with nothing, so its key is not even encoded.
    if (!hasEntry(table, real, row)) return std::nullopt;
    const Bytes key = encodeRowKey(table, index, row);
    // The lookup stands last because it is the caller's code and may have to read index pages; the
    // cheaper tests spare it where the answer cannot matter.
    if (pending || !mustBeDistinct(table, real, keyColumnsAllNull(table, index, row)) || !holdsEqualKey(key))
        return std::nullopt;
    return KeyViolation{KeyViolation::Rule::DuplicateKey, 0};
}

}  // namespace jet::index
