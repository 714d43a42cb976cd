/*
 * Walks the table's logical indexes in definition order, passes over those an update leaves alone,
 * and asks the table whether the row would break one of the rest. The first violation is raised
 * and ends the walk, so a row that breaks two indexes reports only the earlier one.
 */
#include "platform/row_checks.h"

#include <algorithm>

#include "platform/errors.h"

namespace platform {

void checkKeys(jet::Table& table, const jet::Row& row, std::optional<jet::RowId> self,
               const std::vector<std::size_t>& changed) {
    const jet::TableDef& def = table.def();
    for (std::size_t i = 0; i < def.logicalIndexes.size(); ++i) {
        const jet::LogicalIndexDef& logical = def.logicalIndexes[i];
        if (logical.realIndex >= def.realIndexes.size()) continue;
        const jet::RealIndexDef& real = def.realIndexes[logical.realIndex];
        // An update that changes none of the index's columns keeps its entry as it is.
        const bool keyChanges = !self || std::any_of(real.columns.begin(), real.columns.end(), [&](const jet::IndexColumn& part) {
            // `changed` holds positions, not column numbers, so the pointer's offset into
            // def.columns gives the position. An unknown number becomes columns.size(), which no
            // valid position equals.
            const jet::ColumnDef* column = def.columnByNumber(part.columnNumber);
            const auto position = column ? static_cast<std::size_t>(column - def.columns.data()) : def.columns.size();
            return std::find(changed.begin(), changed.end(), position) != changed.end();
        });
        // Without `self` this line skips nothing, whatever `changed` holds; with `self` and an
        // empty `changed` it skips every index.
        if (!keyChanges) continue;
        const std::optional<jet::index::KeyViolation> broken = table.keyViolation(logical.realIndex, row, self);
        if (!broken) continue;
        if (broken->rule == jet::index::KeyViolation::Rule::NullInRequired)
            raise(ErrorCode::RequiredValue, {def.name + "." + def.columns[broken->column].name});
        raise(ErrorCode::DuplicateKey, {def.name, logical.name});
    }
}

}  // namespace platform
