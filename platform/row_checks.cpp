#include "platform/row_checks.h"

#include <algorithm>
#include <vector>

#include "platform/errors.h"

namespace platform {

namespace {

constexpr std::uint8_t kUnique = 0x01;
constexpr std::uint8_t kRequired = 0x08;

}  // namespace

void checkKeys(jet::Table& table, const jet::Row& row, std::optional<jet::RowId> self,
               const std::vector<std::size_t>& changed) {
    const jet::TableDef& def = table.def();
    for (std::size_t i = 0; i < def.logicalIndexes.size(); ++i) {
        const jet::LogicalIndexDef& logical = def.logicalIndexes[i];
        if (logical.realIndex >= def.realIndexes.size()) continue;
        const jet::RealIndexDef& real = def.realIndexes[logical.realIndex];
        const bool required = (real.flags & kRequired) || logical.type == jet::LogicalIndexType::PrimaryKey;
        std::vector<jet::Value> key;
        bool hasNull = false;
        bool keyChanges = !self;
        for (const jet::IndexColumn& part : real.columns) {
            const jet::ColumnDef* column = def.columnByNumber(part.columnNumber);
            if (!column) break;
            const auto position = static_cast<std::size_t>(column - def.columns.data());
            keyChanges = keyChanges || std::find(changed.begin(), changed.end(), position) != changed.end();
            const jet::Value& v = row[position];
            // The engine numbers a null auto-number as it writes the row.
            const bool assigned = column->isAutoLong() || column->isAutoGuid();
            if (jet::isNull(v) && required && !assigned) raise(ErrorCode::RequiredValue, {def.name + "." + column->name});
            hasNull = hasNull || jet::isNull(v);
            key.push_back(v);
        }
        // Nulls never collide in a unique index.
        if (!(real.flags & kUnique) || !keyChanges || hasNull || key.size() != real.columns.size()) continue;
        std::vector<jet::RowId> holders = table.seek(i, key);
        if (self) std::erase(holders, *self);
        if (!holders.empty()) raise(ErrorCode::DuplicateKey, {def.name, logical.name});
    }
}

}  // namespace platform
