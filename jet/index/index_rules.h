// The rules a real index sets for the rows of its table (unique, required,
// ignore nulls) and the one test of when two keys collide. The writer checks
// them before its first write, the platform before the writer (to raise its
// own errors), and the checker on the entries stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "jet/format/schema.h"
#include "jet/format/value.h"

namespace jet::index {

// Flag bits of a real index in the table definition (RealIndexDef::flags).
inline constexpr std::uint8_t kUniqueFlag = 0x01;
inline constexpr std::uint8_t kIgnoreNullsFlag = 0x02;
inline constexpr std::uint8_t kRequiredFlag = 0x08;
inline constexpr std::uint8_t kJet4Flag = 0x80;  // set on every real index Access 2000 and later write

// A real index a primary key uses is unique and required whatever its flags say.
bool isPrimaryKey(const TableDef& table, std::size_t real);
bool isUnique(const TableDef& table, std::size_t real);
bool isRequired(const TableDef& table, std::size_t real);
bool ignoresNulls(const TableDef& table, std::size_t real);

// A row's key columns (values by position in table.columns); a boolean
// column is never null in a key.
bool keyColumnsAllNull(const TableDef& table, const RealIndexDef& index, const std::vector<Value>& row);
bool anyKeyColumnNull(const TableDef& table, const RealIndexDef& index, const std::vector<Value>& row);

// Whether the row has an entry in the index: ignore-nulls leaves out a row
// whose key columns are all null, and only such a row.
bool hasEntry(const TableDef& table, std::size_t real, const std::vector<Value>& row);

// Whether a key must differ from the bytes of every other entry: in a unique
// index, unless all its columns are null. So ("x", null) twice collides and
// (null, null) twice does not, as Access stores them.
bool mustBeDistinct(const TableDef& table, std::size_t real, bool keyColumnsAllNull);

// The rule a row breaks in one real index.
struct KeyViolation {
    enum class Rule { NullInRequired, DuplicateKey };
    Rule rule = Rule::DuplicateKey;
    std::size_t column = 0;  // NullInRequired: position in table.columns of the first null key column
};

// Whether the index holds an entry with exactly these key bytes for a row
// other than the one being written.
using EqualKeyLookup = std::function<bool(const Bytes& key)>;

// A row's auto-numbers: numbered already, or still null for the engine to
// number as it writes the row (a new row given to Table::insert). A pending
// one is no null, and a key holding it collides with none.
enum class AutoNumbers { Numbered, Pending };

// The one check of a row against a real index's rules: a null in a required
// or primary-key index, then a key that must be distinct and that the index
// already holds. Encodes the row's key where the row has an entry (throwing
// as encodeRowKey does); looks up only keys that must be distinct.
std::optional<KeyViolation> checkRowKey(const TableDef& table, std::size_t real, const std::vector<Value>& row,
                                        AutoNumbers autoNumbers, const EqualKeyLookup& holdsEqualKey);

}  // namespace jet::index
