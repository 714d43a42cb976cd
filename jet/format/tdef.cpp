/*
 * Reads a table definition from its chain of pages and decodes it into a TableDef, refusing one
 * that contradicts itself or points outside the file. readTdefBytes first joins the pages into one
 * buffer, cut to the stated length. parseTableDef then walks that buffer front to back with a
 * TdefReader, whose position links the steps: a block is found only because those before it were
 * taken whole. Bad data ends in an error thrown through the ErrorContext, so a TableDef that is
 * returned has passed the checks made here. The type sizes and names kept here also serve the row
 * decoder.
 */
#include "jet/format/tdef.h"

#include <algorithm>
#include <map>
#include <set>

#include "jet/format/data_page.h"
#include "jet/format/text.h"
#include "jet/layout/table_definition.h"
#include "jet/pager/pager.h"

namespace jet {

namespace {

using namespace layout;

// Map pointers the reader does not follow: page 0 means "no map" (some
// Access system tables store it), anything else must lie in the file.
void checkOptionalRow(const Pager& pager, RowId ref, const ErrorContext& where, const std::string& what) {
    if (ref.page != 0)
        checkPageNumber(pager, ref.page, where, what);
}

// Reads forward through the joined buffer, refusing to run past its length.
class TdefReader {
public:
    TdefReader(const std::vector<std::uint8_t>& bytes, std::size_t length, const ErrorContext& where)
        : bytes_(bytes), length_(length), where_(where) {}

    const std::uint8_t* take(std::size_t n, const char* what) {
        // `n` is compared with the length first so that the subtraction cannot wrap. With a length
        // of 100 and the position at 96, 4 bytes may be taken (96 > 96 is false) but 8 may not (96
        // > 92).
        if (n > length_ || pos_ > length_ - n)
            where_.damaged("the table definition ends inside " + std::string(what));
        const std::uint8_t* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }
    std::uint16_t u16(const char* what) { return le16(take(sizeof(std::uint16_t), what)); }
    std::size_t left() const { return length_ - pos_; }

    std::string name(const char* what) {
        // The length counts bytes, not characters: "Id" is stored as 4 followed by 49 00 64 00.
        std::uint16_t len = le16(take(tdef::kNameLength, what));
        if (len % 2 != 0)
            where_.damaged("the table definition holds a name of odd length (" + std::string(what) + ")");
        const std::uint8_t* p = take(len, what);
        std::u16string text(len / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        return toUtf8(text);
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t length_;
    const ErrorContext& where_;
    std::size_t pos_ = 0;
};

}  // namespace

// 0 means that the type sets no size of its own, so callers skip their length check for it. Yes/No
// falls there too, because its value is a bit of the null mask.
std::uint16_t fixedSizeOf(ColumnType type) {
    switch (type) {
    case ColumnType::Byte: return 1;
    case ColumnType::Int: return 2;
    case ColumnType::Long: return 4;
    case ColumnType::Currency: return 8;
    case ColumnType::Single: return 4;
    case ColumnType::Double: return 8;
    case ColumnType::DateTime: return 8;
    case ColumnType::Guid: return 16;
    case ColumnType::Numeric: return 17;
    default: return 0;
    }
}

// The gap is 0x0D and 0x0E. The ranges must keep step with ColumnType, since parseTableDef casts a
// code to the enum once it passes here.
bool isKnownType(std::uint8_t code) {
    return (code >= 0x01 && code <= 0x0C) || (code >= 0x0F && code <= 0x11);
}

const char* typeName(ColumnType type) {
    switch (type) {
    case ColumnType::Bool: return "Bool";
    case ColumnType::Byte: return "Byte";
    case ColumnType::Int: return "Integer";
    case ColumnType::Long: return "Long";
    case ColumnType::Currency: return "Currency";
    case ColumnType::Single: return "Single";
    case ColumnType::Double: return "Double";
    case ColumnType::DateTime: return "DateTime";
    case ColumnType::Binary: return "Binary";
    case ColumnType::Text: return "Text";
    case ColumnType::Ole: return "OLE";
    case ColumnType::Memo: return "Memo";
    case ColumnType::Guid: return "GUID";
    case ColumnType::Numeric: return "Decimal";
    case ColumnType::Internal: return "Internal";
    }
    return "?";
}

TdefBytes readTdefBytes(Pager& pager, std::uint32_t firstPage, const ErrorContext& where) {
    TdefBytes out;
    checkPageNumber(pager, firstPage, where, "the table definition");
    PageRef page = pager.page(firstPage);
    if ((*page)[page::kType] != page::kTableDefinitionPage)
        where.damaged("page " + std::to_string(firstPage) + " is not a table definition (type " +
                      std::to_string((*page)[page::kType]) + ")");
    std::uint32_t length = le32(page->data() + tdef::kLength);
    // The shortest definition is a header and the mark that ends the long-value map list. The
    // upper bound also limits how many pages the loop below will join.
    if (length < tdef::kHeaderLength + sizeof long_value_maps::kListEnd || length > tdef::kMaxLength)
        where.damaged("the table definition claims a length of " + std::to_string(length) + " bytes");
    // The first page goes in whole, so header offsets counted from the page's start also hold in
    // the buffer; continuation pages are added without their own page header.
    out.bytes.assign(page->begin(), page->end());
    out.pages.push_back(firstPage);
    // The loop would end anyway once enough bytes were gathered, but a cycle would fill the buffer
    // with the same pages again.
    std::set<std::uint32_t> seen{firstPage};
    std::uint32_t next = le32(page->data() + tdef::kNextPage);
    while (out.bytes.size() < length) {
        if (next == 0)
            where.damaged("the table definition stops after " + std::to_string(out.pages.size()) +
                          " page(s), short of its length of " + std::to_string(length) + " bytes");
        checkPageNumber(pager, next, where, "the table definition's continuation");
        if (!seen.insert(next).second)
            where.damaged("the table definition's pages form a cycle at page " + std::to_string(next));
        page = pager.page(next);
        if ((*page)[page::kType] != page::kTableDefinitionPage)
            where.damaged("continuation page " + std::to_string(next) + " of the table definition has type " +
                          std::to_string((*page)[page::kType]));
        out.bytes.insert(out.bytes.end(), page->begin() + tdef::kPageHeader, page->end());
        out.pages.push_back(next);
        next = le32(page->data() + tdef::kNextPage);
    }
    // The chain has to end on the page where the length is reached; a further link means that the
    // length or the link is wrong.
    if (next != 0)
        where.damaged("the table definition continues on page " + std::to_string(next) + " beyond its length");
    // Cuts off the unused tail of the last page, so that parseTableDef can tell whether the
    // content fills the stated length exactly.
    out.bytes.resize(length);
    return out;
}

// The blocks come in a fixed order: header, index counters, column blocks, column names, real
// indexes, logical indexes, their names, long-value maps. A step moved or skipped would make the
// later ones read the wrong bytes.
TableDef parseTableDef(const TdefBytes& tdef, const Pager& pager, const ErrorContext& where) {
    const auto& b = tdef.bytes;
    TableDef def;
    def.tdefPage = tdef.pages.front();
    def.tdefPages = tdef.pages;
    TdefReader in(b, b.size(), where);
    const std::uint8_t* h = in.take(tdef::kHeaderLength, "its header");
    def.rowCount = le32(h + tdef::kRowCount);
    def.lastAutoNumber = le32(h + tdef::kLastAutoNumber);
    def.tableType = h[tdef::kTableType];
    def.maxColumns = le16(h + tdef::kMaxColumnCount);
    def.varColumns = le16(h + tdef::kVarColumnCount);
    std::uint16_t columnCount = le16(h + tdef::kColumnCount);
    std::uint32_t logicalCount = le32(h + tdef::kLogicalIndexCount);
    std::uint32_t realCount = le32(h + tdef::kRealIndexCount);
    def.ownedPages = RowId::fromPacked(le32(h + tdef::kOwnedPages));
    def.freePages = RowId::fromPacked(le32(h + tdef::kFreePages));

    // Checked before the counts size anything. The column count may be smaller than maxColumns,
    // which bounds the column numbers and the count a stored row may claim.
    if (columnCount == 0 || columnCount > kMaxColumns || def.maxColumns > kMaxColumns * 2 || columnCount > def.maxColumns)
        where.damaged("the table definition counts " + std::to_string(columnCount) + " columns of at most " +
                      std::to_string(def.maxColumns));
    if (def.varColumns > def.maxColumns)
        where.damaged("the table definition counts " + std::to_string(def.varColumns) + " variable columns of " +
                      std::to_string(def.maxColumns));
    if (realCount > kMaxIndexes || logicalCount > kMaxIndexes)
        where.damaged("the table definition counts " + std::to_string(realCount) + " real and " +
                      std::to_string(logicalCount) + " logical indexes");
    checkPageNumber(pager, def.ownedPages.page, where, "the owned-pages map");
    checkOptionalRow(pager, def.freePages, where, "the free-space map");

    // Each real index is described in two places: its counters here, the rest after the column
    // names. The two are matched by position, so both loops run in the same order.
    def.realIndexes.resize(realCount);
    for (auto& ri : def.realIndexes) {
        const std::uint8_t* c = in.take(index_counters::kBlockLength, "the index counters");
        ri.unknown0 = le32(c + index_counters::kUnknown0);
        ri.distinctKeys = le32(c + index_counters::kDistinctKeys);
    }

    std::vector<ColumnDef> columns(columnCount);
    for (auto& col : columns) {
        const std::uint8_t* c = in.take(column::kBlockLength, "a column definition");
        if (!isKnownType(c[column::kType]))
            where.fail(ErrorKind::Unsupported, "a column has the unknown type " + std::to_string(c[column::kType]));
        col.type = static_cast<ColumnType>(c[column::kType]);
        col.number = le16(c + column::kNumber);
        col.varIndex = le16(c + column::kVarIndex);
        if (col.type == ColumnType::Numeric) {
            col.precision = c[column::kPrecision];
            col.scale = c[column::kScale];
        } else {
            col.sortOrder = le16(c + column::kSortOrder);
        }
        col.sortVersion = c[column::kSortVersion];
        col.flags = c[column::kFlags];
        col.extraFlags = c[column::kExtraFlags];
        col.fixedOffset = le16(c + column::kFixedOffset);
        col.length = le16(c + column::kDataLength);
    }
    // Names follow all the column blocks in the same order, so they must be read before the
    // columns are sorted by number.
    for (auto& col : columns)
        col.name = in.name("a column name");

    std::set<std::uint16_t> numbers;
    std::set<std::u16string> names;
    std::map<std::uint16_t, std::string> varSlots;  // a variable slot, the column that holds it
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnDef& col = columns[i];
        std::string which = "column " + inQuotes(col.name);
        if (!names.insert(nameKey(col.name)).second)
            where.damaged("the table definition names two columns " + inQuotes(col.name));
        // The number picks the null-mask bit, so two columns sharing one would become NULL
        // together.
        if (!numbers.insert(col.number).second || col.number >= def.maxColumns)
            where.damaged(which + " has the number " + std::to_string(col.number) + ", repeated or beyond " +
                          std::to_string(def.maxColumns));
        std::uint16_t size = fixedSizeOf(col.type);
        if (col.isFixed()) {
            if (size != 0 && col.length != size)
                where.damaged(which + " of type " + typeName(col.type) + " claims " + std::to_string(col.length) + " bytes");
            if (col.type != ColumnType::Bool && static_cast<std::size_t>(col.fixedOffset) + col.length > kPageSize)
                where.damaged(which + " lies outside any row (offset " + std::to_string(col.fixedOffset) + ")");
            if (col.isLongValue())
                where.damaged(which + " is a long value stored as fixed");
        } else if (col.type != ColumnType::Bool) {
            if (col.varIndex >= def.varColumns)
                where.damaged(which + " has variable slot " + std::to_string(col.varIndex) + " of " +
                              std::to_string(def.varColumns));
            // A slot shared would be written for one column over the other's value.
            if (const auto [other, fresh] = varSlots.emplace(col.varIndex, col.name); !fresh)
                where.damaged("columns " + inQuotes(other->second) + " and " + inQuotes(col.name) +
                              " share variable slot " + std::to_string(col.varIndex));
        }
        if (col.type == ColumnType::Numeric && (col.precision > 28 || col.scale > col.precision))
            where.damaged(which + " has precision " + std::to_string(col.precision) + " and scale " +
                          std::to_string(col.scale));
    }

    // Each fixed column owns its bytes of the row's fixed part: one laid over
    // another would be written over it (a key among them).
    std::vector<const ColumnDef*> fixed;
    // The pointers lead into `columns`, which must not be sorted or resized until the overlap
    // check is done. Empty columns own no bytes and may share an offset, so they are left out.
    for (const ColumnDef& col : columns)
        if (col.isFixed() && col.type != ColumnType::Bool && col.length > 0) fixed.push_back(&col);
    std::sort(fixed.begin(), fixed.end(),
              [](const ColumnDef* a, const ColumnDef* b) { return a->fixedOffset < b->fixedOffset; });
    // Once sorted by offset, comparing neighbours is enough to find an overlap. A 4-byte column at
    // 0 and the next at 4 pass (0 + 4 > 4 is false); with the next at 2 they collide.
    for (std::size_t i = 1; i < fixed.size(); ++i)
        if (fixed[i - 1]->fixedOffset + fixed[i - 1]->length > fixed[i]->fixedOffset)
            where.damaged("columns " + inQuotes(fixed[i - 1]->name) + " and " + inQuotes(fixed[i]->name) +
                          " overlap in the row's fixed part");

    for (auto& ri : def.realIndexes) {
        const std::uint8_t* r = in.take(real_index::kBlockLength, "an index definition");
        // Unused slots are skipped, not taken as the end of the key, so the columns keep their
        // slot order even with a gap between them.
        for (std::size_t slot = 0; slot < kMaxIndexColumns; ++slot) {
            const std::uint8_t* s = r + real_index::kColumns + real_index::kColumnSlot * slot;
            std::uint16_t number = le16(s);
            if (number == real_index::kNoColumn)
                continue;
            if (!numbers.count(number))
                where.damaged("an index refers to column number " + std::to_string(number) + ", which does not exist");
            ri.columns.push_back(IndexColumn{number, (s[real_index::kColumnOrder] & 0x01) != 0});
        }
        ri.usageMap = RowId::fromPacked(le32(r + real_index::kUsageMap));
        ri.rootPage = le32(r + real_index::kRootPage);
        ri.flags = r[real_index::kFlags];
        checkPageNumber(pager, ri.rootPage, where, "an index root");
        checkOptionalRow(pager, ri.usageMap, where, "an index's usage map");
    }

    def.logicalIndexes.resize(logicalCount);
    for (auto& li : def.logicalIndexes) {
        const std::uint8_t* l = in.take(logical_index::kBlockLength, "a logical index definition");
        li.number = le32(l + logical_index::kNumber);
        li.realIndex = le32(l + logical_index::kRealIndex);
        li.type = static_cast<LogicalIndexType>(l[logical_index::kType]);
        // realIndex is a position in realIndexes, so it must stay below the count; a table with no
        // real index can have no logical one.
        if (li.realIndex >= realCount)
            where.damaged("a logical index uses real index " + std::to_string(li.realIndex) + " of " +
                          std::to_string(realCount));
        if (l[logical_index::kType] > 2)
            where.damaged("a logical index has the unknown type " + std::to_string(l[logical_index::kType]));
    }
    for (auto& li : def.logicalIndexes)
        li.name = in.name("an index name");

    // The list has no count: each round reads a column number, and the end mark takes the place of
    // one. The size limit stops a list whose mark is lost.
    for (;;) {
        std::uint16_t number = in.u16("the long-value map list");
        if (number == long_value_maps::kListEnd)
            break;
        if (def.longValueMaps.size() >= kMaxColumns)
            where.damaged("the long-value map list has no end");
        // The entry starts at its column number, read just now.
        const std::uint8_t* m =
            in.take(long_value_maps::kEntryLength - long_value_maps::kOwnedPages, "the long-value map list") - long_value_maps::kOwnedPages;
        // `m` was set back by kOwnedPages to the start of the entry, so that offsets counted from
        // there apply even though the number was taken on its own.
        def.longValueMaps.push_back(
            LongValueMaps{number, RowId::fromPacked(le32(m + long_value_maps::kOwnedPages)), RowId::fromPacked(le32(m + long_value_maps::kFreePages))});
        checkOptionalRow(pager, def.longValueMaps.back().ownedPages, where, "a long-value map");
        checkOptionalRow(pager, def.longValueMaps.back().freePages, where, "a long-value map");
    }

    // The stored length ends exactly after the list's terminator.
    if (in.left() != 0)
        where.damaged("the table definition claims " + std::to_string(in.left()) + " bytes beyond its end");

    // Sorting comes last, when the names are in place and the `fixed` pointers are no longer used.
    // Index columns and long-value maps refer to columns by number, so the new order does not
    // disturb them.
    std::sort(columns.begin(), columns.end(),
              [](const ColumnDef& a, const ColumnDef& c) { return a.number < c.number; });
    def.columns = std::move(columns);
    return def;
}

TableDef readTableDef(Pager& pager, std::uint32_t firstPage, const ErrorContext& where) {
    // The joined bytes live only for this call; the TableDef holds copies and points at nothing in
    // them.
    return parseTableDef(readTdefBytes(pager, firstPage, where), pager, where);
}

}  // namespace jet
