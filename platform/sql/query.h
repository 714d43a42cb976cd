// A parsed query of the subset: SELECT columns FROM one table WHERE conditions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::sql {

// A name as written, optionally qualified by the table ("T.name").
struct ColumnRef {
    std::string qualifier;  // empty when not qualified
    std::string name;
    std::size_t position = 0;
};

struct SelectItem {
    enum class Kind { AllColumns, Column };
    Kind kind = Kind::AllColumns;
    ColumnRef ref;  // Column: the column; AllColumns: only the qualifier ("T.*") if any
};

// `column = 'literal'`, or an AND / OR of conditions (operands flattened).
struct Condition {
    enum class Kind { Equals, And, Or };
    Kind kind = Kind::Equals;
    ColumnRef column;
    std::string literal;  // UTF-8
    std::vector<Condition> operands;
};

struct Query {
    std::string text;  // as given, for error messages
    std::vector<SelectItem> items;
    std::string table;
    std::size_t tablePosition = 0;
    bool hasWhere = false;
    Condition where;
};

}  // namespace platform::sql
