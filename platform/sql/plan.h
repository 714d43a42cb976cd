// How a parsed query runs on one table: which columns it yields, and whether
// its condition is answered by index seeks or by one scan.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "jet/format/schema.h"
#include "jet/index/text_key.h"
#include "platform/sql/query.h"

namespace jet {
class Table;
}

namespace platform::sql {

// A condition bound to the table: `column` is a position in TableDef::columns.
struct BoundCondition {
    Condition::Kind kind = Condition::Kind::Equals;
    std::size_t column = 0;
    jet::index::TextMatcher literal;
    std::vector<BoundCondition> operands;
};

struct IndexSeek {
    std::size_t logicalIndex = 0;
    std::u16string key;
};

struct Plan {
    std::vector<std::size_t> columns;          // the recordset's fields, in order
    bool hasCondition = false;
    BoundCondition condition;
    bool useSeeks = false;                     // else one scan
    std::vector<IndexSeek> seeks;              // their union is the answer
};

// Binds the query to the table's definition. A missing column or a qualifier
// other than the table raises the unknown-name error naming it; a comparison
// with a column that is not text raises the type-mismatch error.
Plan makePlan(const Query& query, const jet::TableDef& table);

// The ids of the matching rows, each once, in row-id order whichever way they
// were found. Memory: the ids only. A scan calls this thread's ScanProgress
// hook now and then.
std::vector<jet::RowId> selectRows(const Plan& plan, jet::Table& table);

}  // namespace platform::sql
