// New databases and tables, made from nothing: no template file is copied.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "jet/format/schema.h"

namespace jet::create {

struct ColumnSpec {
    std::string name;
    ColumnType type = ColumnType::Text;
    // Text: characters (1..255); Binary: bytes (1..255); other types ignore it.
    std::uint16_t size = 0;
    bool autoNumber = false;   // Long: increment; Guid: random
    bool compressed = true;    // Text and Memo: "unicode compression", Access's default
    bool fixedLength = false;  // Text and Binary stored in the fixed area
    std::uint8_t precision = 18, scale = 0;  // Decimal
};

struct IndexColumnSpec {
    std::string column;
    bool ascending = true;
};

struct IndexSpec {
    std::string name;
    std::vector<IndexColumnSpec> columns;
    bool primaryKey = false;   // unique and required
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false;
};

struct TableSpec {
    std::string name;
    std::vector<ColumnSpec> columns;
    std::vector<IndexSpec> indexes;
};

struct DatabaseOptions {
    std::uint32_t encodingKey = 0;  // non-zero: every page but the header RC4-encoded with it
};

// Writes a new Jet 4 (Access 2000) database at `path` holding the system
// tables and then `tables`. Refuses a path that exists. Throws Error naming
// the table and column for a design the format cannot hold.
void createDatabase(const std::filesystem::path& path, const std::vector<TableSpec>& tables = {},
                    const DatabaseOptions& options = {});

// Adds an empty table to an existing database (one of ours or one written by
// Access); the file is locked for writing meanwhile. Refuses a name in use.
void addTable(const std::filesystem::path& path, const TableSpec& table);

}  // namespace jet::create
