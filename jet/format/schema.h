// What a table definition says: columns and indexes, decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

enum class ColumnType : std::uint8_t {
    Bool = 0x01,
    Byte = 0x02,
    Int = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    Ole = 0x0B,
    Memo = 0x0C,
    Guid = 0x0F,
    Numeric = 0x10,
    Internal = 0x11,  // opaque fixed bytes of some system tables
};

// A page number and a row number on that page; the row's permanent address
// (a row that moves keeps the address of its header slot).
struct RowId {
    std::uint32_t page = 0;
    std::uint8_t row = 0;
    auto operator<=>(const RowId&) const = default;
    std::uint32_t packed() const { return (page << 8) | row; }
    static RowId fromPacked(std::uint32_t v) { return {v >> 8, static_cast<std::uint8_t>(v & 0xFF)}; }
};

struct ColumnDef {
    std::string name;             // UTF-8
    ColumnType type{};
    std::uint16_t number = 0;     // bit in the null mask; index definitions refer to it
    std::uint16_t varIndex = 0;   // slot in the variable offset table (variable columns)
    std::uint16_t fixedOffset = 0;// offset in the fixed area (fixed columns)
    std::uint16_t length = 0;     // bytes (text: 2 × characters)
    std::uint8_t flags = 0;       // 0x01 fixed, 0x02 updatable, 0x04 auto LONG, 0x40 auto GUID
    std::uint8_t extraFlags = 0;  // 0x01 compression allowed
    std::uint16_t sortOrder = 0;  // text/memo: LCID (1033)
    std::uint8_t sortVersion = 0; // text/memo: 0 = General (legacy)
    std::uint8_t precision = 0;   // numeric
    std::uint8_t scale = 0;       // numeric

    bool isFixed() const { return flags & 0x01; }
    bool isAutoLong() const { return flags & 0x04; }
    bool isAutoGuid() const { return flags & 0x40; }
    bool isLongValue() const { return type == ColumnType::Memo || type == ColumnType::Ole; }
    bool isTextual() const { return type == ColumnType::Text || type == ColumnType::Memo; }
};

struct IndexColumn {
    std::uint16_t columnNumber = 0;
    bool ascending = true;
};

// A real index: the B-tree that holds entries.
struct RealIndexDef {
    std::vector<IndexColumn> columns;  // in key order
    RowId usageMap;                    // row holding the map of the index's pages
    std::uint32_t rootPage = 0;
    std::uint8_t flags = 0;            // 0x01 unique, 0x02 ignore nulls, 0x08 required
    std::uint32_t unknown0 = 0;        // counter block +0, kept as read
    std::uint32_t distinctKeys = 0;    // counter block +4
};

enum class LogicalIndexType : std::uint8_t { Normal = 0, PrimaryKey = 1, ForeignKey = 2 };

// A named index as the user sees it, backed by a real index.
struct LogicalIndexDef {
    std::string name;
    std::uint32_t number = 0;
    std::uint32_t realIndex = 0;
    LogicalIndexType type = LogicalIndexType::Normal;
};

struct LongValueMaps {
    std::uint16_t columnNumber = 0;
    RowId ownedPages;
    RowId freePages;
};

struct TableDef {
    std::string name;
    std::uint32_t tdefPage = 0;
    std::vector<std::uint32_t> tdefPages;  // first page and continuations
    std::uint32_t rowCount = 0;
    std::uint32_t lastAutoNumber = 0;
    std::uint8_t tableType = 0x4E;
    std::uint16_t maxColumns = 0;
    std::uint16_t varColumns = 0;
    RowId ownedPages;
    RowId freePages;
    std::vector<ColumnDef> columns;        // in column-number order
    std::vector<RealIndexDef> realIndexes;
    std::vector<LogicalIndexDef> logicalIndexes;
    std::vector<LongValueMaps> longValueMaps;
    bool system = false;

    // Case-insensitive lookup, as Jet finds names.
    const ColumnDef* findColumn(std::string_view name) const;
    const ColumnDef* columnByNumber(std::uint16_t number) const;
    // The positions (in `columns`) of the columns any real index holds, each once.
    std::vector<std::size_t> indexedPositions() const;
    // The name a real index goes by in messages: its primary key's, else its
    // first logical index's, else "#<number>".
    std::string realIndexName(std::size_t realIndex) const;
};

}  // namespace jet
