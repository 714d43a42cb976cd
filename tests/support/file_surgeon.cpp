/*
 * Holds a whole database file as bytes in memory and edits that copy, while the same file, opened
 * through the engine, tells where tables, rows and fields lie. Edits go to the buffer alone, so
 * the engine keeps describing the original, whereas the get calls, layout() and slot() read the
 * buffer and see earlier edits. Places are therefore best looked up before the structures that
 * lead to them are damaged. The result reaches the disk only through save().
 */
#include "tests/support/file_surgeon.h"

#include <fstream>
#include <stdexcept>

#include "jet/format/data_page.h"
#include "jet/format/row_cursor.h"
#include "jet/format/row_view.h"
#include "jet/format/text.h"
#include "jet/layout/data_page.h"
#include "jet/layout/table_definition.h"
#include "jet/layout/usage_map.h"
#include "jet/pager/pager.h"

namespace fs = std::filesystem;

namespace testsupport {

FileSurgeon::FileSurgeon(const fs::path& original) : original_(original) {
    std::ifstream in(original, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    db_ = jet::Database::open(original);
}

std::uint8_t& FileSurgeon::at(std::uint32_t page, std::size_t offset) {
    std::size_t i = static_cast<std::size_t>(page) * jet::kPageSize + offset;
    // The offset is checked on its own because one past the page's end would otherwise land
    // silently in the next page.
    if (offset >= jet::kPageSize || i >= bytes_.size())
        throw std::out_of_range("no such byte in " + original_.string());
    return bytes_[i];
}

std::uint16_t FileSurgeon::get16(std::uint32_t page, std::size_t offset) const {
    std::size_t i = static_cast<std::size_t>(page) * jet::kPageSize + offset;
    // The low byte comes first: bytes 34 12 (hex) read as 0x1234.
    return static_cast<std::uint16_t>(bytes_.at(i) | (bytes_.at(i + 1) << 8));
}

std::uint32_t FileSurgeon::get32(std::uint32_t page, std::size_t offset) const {
    return get16(page, offset) | (static_cast<std::uint32_t>(get16(page, offset + 2)) << 16);
}

void FileSurgeon::put16(std::uint32_t page, std::size_t offset, std::uint16_t v) {
    at(page, offset) = static_cast<std::uint8_t>(v & 0xFF);
    at(page, offset + 1) = static_cast<std::uint8_t>(v >> 8);
}

void FileSurgeon::put32(std::uint32_t page, std::size_t offset, std::uint32_t v) {
    put16(page, offset, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(page, offset + 2, static_cast<std::uint16_t>(v >> 16));
}

jet::Table& FileSurgeon::table(const std::string& name) {
    // Keeping the pointer here lets the returned reference live as long as the surgeon. Later
    // calls may grow the vector, but that moves only the pointers, not the tables.
    tables_.push_back(db_->table(name));
    return *tables_.back();
}

std::pair<std::uint32_t, std::size_t> FileSurgeon::tdefByte(const jet::TableDef& def, std::size_t offset) const {
    using namespace jet::layout;
    if (offset < jet::kPageSize)
        return {def.tdefPages.at(0), offset};
    // The first page joins the buffer whole, while each later one adds only the bytes after its
    // header. Offset kPageSize thus gives k = 0, which is the second page of the list, at
    // kPageHeader.
    std::size_t k = (offset - jet::kPageSize) / tdef::kContinuationBytes;
    return {def.tdefPages.at(k + 1), tdef::kPageHeader + (offset - jet::kPageSize) % tdef::kContinuationBytes};
}

void FileSurgeon::tdefPut8(const jet::TableDef& def, std::size_t offset, std::uint8_t v) {
    auto [page, off] = tdefByte(def, offset);
    at(page, off) = v;
}

void FileSurgeon::tdefPut16(const jet::TableDef& def, std::size_t offset, std::uint16_t v) {
    // Written byte by byte, since the two halves may fall on different pages.
    tdefPut8(def, offset, static_cast<std::uint8_t>(v & 0xFF));
    tdefPut8(def, offset + 1, static_cast<std::uint8_t>(v >> 8));
}

void FileSurgeon::tdefPut32(const jet::TableDef& def, std::size_t offset, std::uint32_t v) {
    tdefPut16(def, offset, static_cast<std::uint16_t>(v & 0xFFFF));
    tdefPut16(def, offset + 2, static_cast<std::uint16_t>(v >> 16));
}

TdefLayout FileSurgeon::layout(const jet::TableDef& def) const {
    using namespace jet::layout;
    // Counts come from the engine's definition but name lengths from the edited buffer. Names vary
    // in length, so each later part can be found only by walking the names before it, and a
    // changed length shifts all that follows.
    auto byte = [&](std::size_t off) {
        auto [page, o] = tdefByte(def, off);
        return bytes_.at(static_cast<std::size_t>(page) * jet::kPageSize + o);
    };
    auto u16 = [&](std::size_t off) { return static_cast<std::uint16_t>(byte(off) | (byte(off + 1) << 8)); };
    TdefLayout l;
    std::size_t columns = def.columns.size();
    std::size_t real = def.realIndexes.size();
    std::size_t logical = def.logicalIndexes.size();
    l.columnsAt = index_counters::blockAt(real);
    for (std::size_t i = 0; i < columns; ++i)
        l.blockNumbers.push_back(u16(l.columnsAt + column::kBlockLength * i + column::kNumber));
    l.namesAt = l.columnsAt + column::kBlockLength * columns;
    std::size_t at = l.namesAt;
    for (std::size_t i = 0; i < columns; ++i)
        at += tdef::kNameLength + u16(at);
    l.realAt = at;
    l.logicalAt = l.realAt + real_index::kBlockLength * real;
    at = l.logicalAt + logical_index::kBlockLength * logical;
    for (std::size_t i = 0; i < logical; ++i)
        at += tdef::kNameLength + u16(at);
    l.longMapsAt = at;
    return l;
}

std::size_t FileSurgeon::columnBlock(const jet::TableDef& def, const std::string& column) const {
    const TdefLayout l = layout(def);
    const std::uint16_t number = def.findColumn(column)->number;
    // Matching by column number rather than position keeps the result independent of the order of
    // def.columns.
    for (std::size_t i = 0; i < l.blockNumbers.size(); ++i)
        if (l.blockNumbers[i] == number)
            return l.columnsAt + jet::layout::column::kBlockLength * i;
    throw std::invalid_argument("no column " + column);
}

Slot FileSurgeon::slot(std::uint32_t page, std::uint16_t row) const {
    Slot s;
    s.page = page;
    s.row = row;
    using jet::layout::data_page::entryAt;
    std::uint16_t entry = get16(page, entryAt(row));
    s.flags = static_cast<std::uint16_t>(entry & (jet::kRowDeleted | jet::kRowPointer));
    s.start = entry & jet::kRowOffsetMask;
    // Rows fill a page from its end downwards, so row 0 ends at the page's end and each other row
    // ends where the one before it starts. With starts 1900 and 1800, row 1 spans 1800 to 1900.
    s.end = row == 0 ? jet::kPageSize : (get16(page, entryAt(row - 1u)) & jet::kRowOffsetMask);
    return s;
}

std::vector<jet::RowId> FileSurgeon::rows(const std::string& name) {
    jet::Table& t = table(name);
    std::vector<jet::RowId> out;
    auto scanner = t.scan();
    jet::RowId id;
    while (scanner.next(id))
        out.push_back(id);
    return out;
}

jet::RowId FileSurgeon::rowWhere(const std::string& name, const std::string& column, const std::u16string& value) {
    jet::Table& t = table(name);
    const jet::ColumnDef* c = t.def().findColumn(column);
    if (!c)
        throw std::invalid_argument("no column " + column);
    // The read is asked for a column by position, and its result is indexed by that same position.
    std::size_t pos = static_cast<std::size_t>(c - t.def().columns.data());
    for (jet::RowId id : rows(name))
        if (t.read(id, {pos})[pos] == jet::Value(value))
            return id;
    throw std::invalid_argument("no such row in " + name);
}

std::optional<FieldSpot> FileSurgeon::field(const std::string& name, jet::RowId id, const std::string& column) {
    jet::Table& t = table(name);
    const jet::ColumnDef* c = t.def().findColumn(column);
    if (!c)
        throw std::invalid_argument("no column " + column);
    jet::RowAt at = jet::resolveRow(db_->pager(), t.def(), id, t.where());
    jet::RowView view(at.bytes(), t.def(), id, t.where());
    std::span<const std::uint8_t> bytes;
    if (!view.field(*c, bytes))
        return std::nullopt;
    FieldSpot spot;
    spot.page = at.page.pageNo();
    // The field's bytes point into the engine's page, so the distance from the page's start is
    // also the offset in the buffer.
    spot.offset = static_cast<std::size_t>(bytes.data() - at.page.page()->data());
    spot.length = bytes.size();
    spot.slot = slot(spot.page, static_cast<std::uint16_t>(0));
    // A moved row's id does not name the slot its data is in, so the slot is found by comparing
    // bounds. The bounds sought are the engine's and those compared come from the buffer, so this
    // page's offset table must still be intact.
    for (std::uint16_t r = 0; r < at.page.rowCount(); ++r) {
        Slot s = slot(spot.page, r);
        if (s.start == at.slot.start && s.end == at.slot.end)
            spot.slot = s;
    }
    return spot;
}

void FileSurgeon::setMapBit(jet::RowId map, std::uint32_t page, bool on) {
    using namespace jet::layout::usage_map;
    const std::size_t row = slot(map.page, map.row).start;
    const bool inline_ = at(map.page, row + kType) == kInline;
    // An inline map counts from its own start page, which `page` must not precede, as the
    // subtraction is unsigned. With start page 100, page 113 gives k = 13: byte 1, bit 5, mask
    // 0x20. A reference map counts within one bitmap page, which its slot must already name, since
    // none is added here.
    const std::uint32_t k = inline_ ? page - get32(map.page, row + kStartPage) : page % jet::kPagesPerBitmapPage;
    std::uint8_t* byte = inline_ ? &at(map.page, row + kInlineBitmap + k / 8)
                                 : &at(get32(map.page, row + slotAt(page / jet::kPagesPerBitmapPage)), kBitmapPageBits + k / 8);
    const auto bit = static_cast<std::uint8_t>(1u << (k % 8));
    *byte = static_cast<std::uint8_t>(on ? *byte | bit : *byte & ~bit);
}

std::uint32_t FileSurgeon::firstBitmapPage(jet::RowId map) const {
    return get32(map.page, slot(map.page, map.row).start + jet::layout::usage_map::slotAt(0));
}

void FileSurgeon::save(const fs::path& to) const {
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
}

}  // namespace testsupport
