// Changes bytes of a copy of a database, at places found through the engine
// on the unchanged original: the corpus of damaged files is built by rule.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jet/format/schema.h"
#include "jet/table/database.h"
#include "jet/table/table.h"

namespace testsupport {

// Where the parts of a table definition start in its joined buffer.
struct TdefLayout {
    std::size_t columnsAt = 0;   // first column block
    std::size_t namesAt = 0;     // column names
    std::size_t realAt = 0;      // first real index block
    std::size_t logicalAt = 0;   // first logical index block
    std::size_t longMapsAt = 0;  // long-value map list
    std::vector<std::uint16_t> blockNumbers;  // column number of each block, in block order
};

// A row slot as the page's offset table gives it.
struct Slot {
    std::uint32_t page = 0;
    std::uint16_t row = 0;
    std::size_t start = 0;  // offset in the page
    std::size_t end = 0;
    std::uint16_t flags = 0;
};

struct FieldSpot {
    std::uint32_t page = 0;
    std::size_t offset = 0;  // in the page
    std::size_t length = 0;
    Slot slot;               // the slot holding the row's data
};

class FileSurgeon {
public:
    explicit FileSurgeon(const std::filesystem::path& original);

    const std::filesystem::path& original() const { return original_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    std::uint32_t pageCount() const { return static_cast<std::uint32_t>(bytes_.size() / jet::kPageSize); }

    std::uint8_t& at(std::uint32_t page, std::size_t offset);
    std::uint16_t get16(std::uint32_t page, std::size_t offset) const;
    std::uint32_t get32(std::uint32_t page, std::size_t offset) const;
    void put16(std::uint32_t page, std::size_t offset, std::uint16_t v);
    void put32(std::uint32_t page, std::size_t offset, std::uint32_t v);

    // The original engine's view of a table (opened on the unchanged file).
    jet::Table& table(const std::string& name);
    TdefLayout layout(const jet::TableDef& def) const;
    // Where the column block of `column` starts in the joined buffer.
    std::size_t columnBlock(const jet::TableDef& def, const std::string& column) const;
    // The page and offset of byte `offset` of a table definition's joined buffer.
    std::pair<std::uint32_t, std::size_t> tdefByte(const jet::TableDef& def, std::size_t offset) const;
    void tdefPut8(const jet::TableDef& def, std::size_t offset, std::uint8_t v);
    void tdefPut16(const jet::TableDef& def, std::size_t offset, std::uint16_t v);
    void tdefPut32(const jet::TableDef& def, std::size_t offset, std::uint32_t v);

    Slot slot(std::uint32_t page, std::uint16_t row) const;
    // Sets or clears the bit of `page` in the usage map whose row is at
    // `map`, inline or by reference (in the global map a set bit means free).
    void setMapBit(jet::RowId map, std::uint32_t page, bool on);
    // The first bitmap page a reference map names.
    std::uint32_t firstBitmapPage(jet::RowId map) const;
    // The live rows of a table, in scan order.
    std::vector<jet::RowId> rows(const std::string& table);
    // The first row of `table` where `column` holds the text `value`.
    jet::RowId rowWhere(const std::string& table, const std::string& column, const std::u16string& value);
    // Where the stored bytes of a column of a row lie (a moved row's data
    // where it now is); nullopt when NULL.
    std::optional<FieldSpot> field(const std::string& table, jet::RowId id, const std::string& column);

    // Writes the changed copy.
    void save(const std::filesystem::path& to) const;

private:
    std::filesystem::path original_;
    std::vector<std::uint8_t> bytes_;
    std::shared_ptr<jet::Database> db_;
    std::vector<std::shared_ptr<jet::Table>> tables_;
};

}  // namespace testsupport
