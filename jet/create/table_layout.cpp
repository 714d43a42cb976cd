/*
 * Turns a table design into the definition Jet keeps for it, then into bytes, then into pages.
 * layoutTable checks the design, stops with a usage error at the first rule it breaks, and
 * otherwise returns a TableDef whose page numbers and map rows are still blank. encodeTableDef
 * writes such a TableDef out in a single pass, and tdefPageImages cuts the result into chained
 * pages. The encoded length depends on names and on the counts of columns, indexes and long-value
 * columns, but not on page numbers. A caller can therefore encode once to learn how many pages it
 * needs and again when the numbers are filled in.
 */
#include "jet/create/table_layout.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/format/row_encoder.h"
#include "jet/format/tdef.h"
#include "jet/format/text.h"
#include "jet/index/index_rules.h"
#include "jet/layout/table_definition.h"

namespace jet::create {

namespace {

using namespace layout;

// Never returns, which lets storedLength and columnNamed end on it without a value to give back.
[[noreturn]] void refuse(const TableSpec& spec, const std::string& what) {
    ErrorContext{}.withTable(spec.name).fail(ErrorKind::Usage, "cannot create the table: " + what);
}

// Length is counted in UTF-16 units, the form putName stores, so a character outside the basic
// plane counts as two.
void checkName(const TableSpec& spec, const std::string& name, const std::string& kind) {
    std::u16string n = toUtf16(name);
    if (n.empty() || n.size() > kMaxNameLength)
        refuse(spec, "the " + kind + " name " + inQuotes(name) + " must have 1 to " + std::to_string(kMaxNameLength) +
                         " characters");
    for (char16_t c : n)
        if (c < 0x20 || c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']')
            refuse(spec, "the " + kind + " name " + inQuotes(name) + " holds a character Jet does not allow");
}

// Names of columns or indexes: each allowed, none twice (letter case aside).
template <typename Item>
void checkNames(const TableSpec& spec, const std::vector<Item>& items, const char* kind, const char* kinds) {
    // Compares each name with the ones before it. Both callers cap the list size first, which
    // keeps this pairwise scan small.
    for (std::size_t i = 0; i < items.size(); ++i) {
        checkName(spec, items[i].name, kind);
        for (std::size_t j = 0; j < i; ++j)
            if (sameName(items[j].name, items[i].name))
                refuse(spec, std::string("two ") + kinds + " are named " + inQuotes(items[i].name));
    }
}

// The answer decides two things in layoutTable: the 0x01 flag, and whether the column gets a fixed
// offset or a slot among the variable columns. Text and binary are variable unless the design asks
// for fixed length.
bool storedFixed(const ColumnSpec& c) {
    switch (c.type) {
    case ColumnType::Text:
    case ColumnType::Binary: return c.fixedLength;
    case ColumnType::Memo:
    case ColumnType::Ole:
    case ColumnType::Numeric: return false;  // Decimal stays variable, as Access and Jackcess store it
    default: return true;
    }
}

// The length in bytes as the definition records it; for a variable column it is the upper limit.
// Text doubles its size because characters are stored as UTF-16: 50 characters give 100, 255 give
// 510. Memo and OLE columns record 0, so they carry no limit here. It runs for every column, so it
// is also where sizes and internal types are refused.
std::uint16_t storedLength(const TableSpec& spec, const ColumnSpec& c) {
    switch (c.type) {
    case ColumnType::Text:
        if (c.size < 1 || c.size > 255)
            refuse(spec, "text column " + inQuotes(c.name) + " must hold 1 to 255 characters");
        return static_cast<std::uint16_t>(2 * c.size);
    case ColumnType::Binary:
        if (c.size < 1 || c.size > 255)
            refuse(spec, "binary column " + inQuotes(c.name) + " must hold 1 to 255 bytes");
        return c.size;
    case ColumnType::Memo:
    case ColumnType::Ole: return 0;
    case ColumnType::Bool: return 1;
    case ColumnType::Numeric: return 17;
    case ColumnType::Internal: refuse(spec, "column " + inQuotes(c.name) + " has an internal type");
    default: return fixedSizeOf(c.type);
    }
}

// Returns a reference into def.columns, which holds only while no column is added. layoutTable
// calls it after the column loop has ended.
const ColumnDef& columnNamed(const TableSpec& spec, const TableDef& def, const std::string& name) {
    for (const ColumnDef& c : def.columns)
        if (sameName(c.name, name))
            return c;
    refuse(spec, "an index names the column " + inQuotes(name) + ", which the table does not have");
}

// Writes the length in bytes, not characters, and then the UTF-16 units with no terminator: "Id"
// becomes the number 4 and two units, 6 bytes in all.
void putName(Bytes& out, const std::string& name) {
    std::u16string n = toUtf16(name);
    wr::append16(out, static_cast<std::uint32_t>(2 * n.size()));
    for (char16_t c : n)
        wr::append16(out, c);
}

}  // namespace

// Columns come before indexes because the index loop looks up finished columns by name and stores
// their numbers, which are their positions in the design.
TableDef layoutTable(const TableSpec& spec, std::uint16_t sortOrder, std::uint8_t sortVersion) {
    checkName(spec, spec.name, "table");
    if (spec.columns.empty() || spec.columns.size() > kMaxColumns)
        refuse(spec, "a table has 1 to " + std::to_string(kMaxColumns) + " columns");
    TableDef def;
    def.name = spec.name;
    def.tableType = tdef::kUserTable;
    // Running totals: bytes of fixed data placed so far, and variable columns met so far. For
    // Long, variable Text, Bool, Double the fixed ones get offsets 0, 0 and 4 (Bool takes no
    // room), the four variable indexes are 0, 0, 1, 1, and varColumns ends at 1.
    std::uint16_t fixedOffset = 0, varIndex = 0;
    bool autoLong = false;
    checkNames(spec, spec.columns, "column", "columns");
    for (std::size_t i = 0; i < spec.columns.size(); ++i) {
        const ColumnSpec& s = spec.columns[i];
        ColumnDef c;
        c.name = s.name;
        c.type = s.type;
        c.number = static_cast<std::uint16_t>(i);
        c.length = storedLength(spec, s);
        bool fixed = storedFixed(s);
        // Bit 0x02 goes on every column and 0x01 on the fixed ones. A plain Long gets 0x03 and a
        // variable Text 0x02; with autoNumber a Long becomes 0x07 and a Guid 0x43.
        c.flags = static_cast<std::uint8_t>(0x02 | (fixed ? 0x01 : 0x00));
        if (s.autoNumber) {
            if (s.type == ColumnType::Long) {
                // The definition has a single lastAutoNumber field, so one Long column at most can
                // count from it. Guid columns have a flag of their own and are not limited.
                if (autoLong)
                    refuse(spec, "a table has at most one AutoNumber column");
                autoLong = true;
                c.flags |= 0x04;
            } else if (s.type == ColumnType::Guid) {
                c.flags |= 0x40;
            } else {
                refuse(spec, "column " + inQuotes(s.name) + " cannot be an AutoNumber: only Long and Replication ID columns are");
            }
        }
        if (c.isTextual()) {
            c.sortOrder = sortOrder;
            c.sortVersion = sortVersion;
            // Asking for compression on a fixed-length text column is no error; the request is
            // dropped.
            if (s.compressed && !fixed)
                c.extraFlags = 0x01;
        }
        if (s.type == ColumnType::Numeric) {
            if (s.precision < 1 || s.precision > 28 || s.scale > s.precision)
                refuse(spec, "decimal column " + inQuotes(s.name) + " needs a precision of 1 to 28 and a scale up to it");
            c.precision = s.precision;
            c.scale = s.scale;
        }
        if (fixed) {
            // Yes/No lives in the null mask and takes no room (offset 0).
            c.fixedOffset = c.type == ColumnType::Bool ? 0 : fixedOffset;
            if (c.type != ColumnType::Bool)
                fixedOffset = static_cast<std::uint16_t>(fixedOffset + c.length);
            c.varIndex = varIndex;  // Access stores the count of variable columns before it
        } else {
            c.varIndex = varIndex++;
        }
        def.columns.push_back(c);
    }
    // Column numbers run from 0 without gaps in a new table, so the highest count and the present
    // count are equal.
    def.maxColumns = static_cast<std::uint16_t>(def.columns.size());
    def.varColumns = varIndex;
    // Measures the whole definition, so it has to wait until the columns and both counts are set.
    if (minimumRowLength(def) > kMaxRowLength)
        refuse(spec, "its fixed-length columns take more than a row can hold");

    if (spec.indexes.size() > kMaxIndexes)
        refuse(spec, "a table has at most " + std::to_string(kMaxIndexes) + " indexes");
    checkNames(spec, spec.indexes, "index", "indexes");
    bool primary = false;
    for (std::size_t i = 0; i < spec.indexes.size(); ++i) {
        const IndexSpec& s = spec.indexes[i];
        if (s.columns.empty() || s.columns.size() > kMaxIndexColumns)
            refuse(spec, "index " + inQuotes(s.name) + " needs 1 to " + std::to_string(kMaxIndexColumns) + " columns");
        // exchange hands back the old value while setting true, so the first primary key passes
        // and a second is refused. The && keeps ordinary indexes from setting the mark.
        if (s.primaryKey && std::exchange(primary, true))
            refuse(spec, "a table has at most one primary key");
        RealIndexDef real;
        std::set<std::uint16_t> seen;
        for (const IndexColumnSpec& ic : s.columns) {
            const ColumnDef& c = columnNamed(spec, def, ic.column);
            if (c.isLongValue())
                refuse(spec, "index " + inQuotes(s.name) + " is on memo or OLE column " + inQuotes(c.name) + ", which this engine does not index");
            // Duplicates are found by column number, so two spellings that differ only in letter
            // case count as the same column.
            if (!seen.insert(c.number).second)
                refuse(spec, "index " + inQuotes(s.name) + " names column " + inQuotes(c.name) + " twice");
            real.columns.push_back({c.number, ic.ascending});
        }
        // A primary key is unique and required even when the design leaves both options off.
        bool unique = s.unique || s.primaryKey;
        bool required = s.required || s.primaryKey;
        real.flags = static_cast<std::uint8_t>(index::kJet4Flag | (unique ? index::kUniqueFlag : 0) |
                                               (s.ignoreNulls ? index::kIgnoreNullsFlag : 0) |
                                               (required ? index::kRequiredFlag : 0));
        def.realIndexes.push_back(real);
        // Each logical index gets a real index of its own at the same position, so logical index i
        // points at real index i and none is shared.
        LogicalIndexDef logical;
        logical.name = s.name;
        logical.number = static_cast<std::uint32_t>(i);
        logical.realIndex = static_cast<std::uint32_t>(i);
        logical.type = s.primaryKey ? LogicalIndexType::PrimaryKey : LogicalIndexType::Normal;
        def.logicalIndexes.push_back(logical);
    }
    // Memo and OLE columns each need a pair of usage maps. The references stay blank here, but the
    // entries must exist already, since they add to the encoded length.
    for (const ColumnDef& c : def.columns)
        if (c.isLongValue())
            def.longValueMaps.push_back({c.number, {}, {}});
    return def;
}

// The sections follow one another in a fixed order and no offset to any of them is stored. The
// counts in the header and the loops below must therefore cover the same lists, or all that
// follows would be read from the wrong place.
Bytes encodeTableDef(const TableDef& def) {
    Bytes b(tdef::kHeaderLength, 0);
    b[page::kType] = page::kTableDefinitionPage;
    b[page::kMark] = page::kMarkValue;
    wr::put32(b, tdef::kHeaderMarker, tdef::kBlockMarker);
    wr::put32(b, tdef::kRowCount, def.rowCount);
    wr::put32(b, tdef::kLastAutoNumber, def.lastAutoNumber);
    b[tdef::kAutoNumberFlag] = 0x01;  // every TDEF has it; said to make auto-numbers work
    b[tdef::kTableType] = def.tableType;
    wr::put16(b, tdef::kMaxColumnCount, def.maxColumns);
    wr::put16(b, tdef::kVarColumnCount, def.varColumns);
    wr::put16(b, tdef::kColumnCount, static_cast<std::uint32_t>(def.columns.size()));
    wr::put32(b, tdef::kLogicalIndexCount, static_cast<std::uint32_t>(def.logicalIndexes.size()));
    wr::put32(b, tdef::kRealIndexCount, static_cast<std::uint32_t>(def.realIndexes.size()));
    wr::put32(b, tdef::kOwnedPages, def.ownedPages.packed());
    wr::put32(b, tdef::kFreePages, def.freePages.packed());
    for (const RealIndexDef& r : def.realIndexes) {
        // The pattern for every block: grow the buffer with zeros, then fill in fields relative to
        // the old end. Fields not set stay 0. An offset is kept rather than a pointer because
        // resize may move the buffer.
        std::size_t at = b.size();
        b.resize(at + index_counters::kBlockLength, 0);
        wr::put32(b, at + index_counters::kUnknown0, r.unknown0);
        wr::put32(b, at + index_counters::kDistinctKeys, r.distinctKeys);
    }
    for (const ColumnDef& c : def.columns) {
        std::size_t at = b.size();
        b.resize(at + column::kBlockLength, 0);
        b[at + column::kType] = static_cast<std::uint8_t>(c.type);
        wr::put32(b, at + column::kMarker, tdef::kBlockMarker);
        wr::put16(b, at + column::kNumber, c.number);
        wr::put16(b, at + column::kVarIndex, c.varIndex);
        wr::put16(b, at + column::kNumberAgain, c.number);
        // Precision and scale are written instead of a sort order, never together with one.
        if (c.type == ColumnType::Numeric) {
            b[at + column::kPrecision] = c.precision;
            b[at + column::kScale] = c.scale;
        } else {
            wr::put16(b, at + column::kSortOrder, c.sortOrder);
        }
        b[at + column::kSortVersion] = c.sortVersion;
        b[at + column::kFlags] = c.flags;
        b[at + column::kExtraFlags] = c.extraFlags;
        wr::put16(b, at + column::kFixedOffset, c.fixedOffset);
        wr::put16(b, at + column::kDataLength, c.length);
    }
    // Names stand apart from the column blocks and are matched to them by position, so both loops
    // must keep the same order.
    for (const ColumnDef& c : def.columns)
        putName(b, c.name);
    for (const RealIndexDef& r : def.realIndexes) {
        std::size_t at = b.size();
        b.resize(at + real_index::kBlockLength, 0);
        wr::put32(b, at + real_index::kMarker, real_index::kRealIndexMarker);
        // Every slot is written, used or not. An unused one needs kNoColumn, because a zero left
        // there would name column 0. For an index on two columns, slots 0 and 1 hold numbers and
        // the rest the marker.
        for (std::size_t k = 0; k < kMaxIndexColumns; ++k) {
            bool used = k < r.columns.size();
            std::size_t slot = at + real_index::kColumns + real_index::kColumnSlot * k;
            wr::put16(b, slot, used ? r.columns[k].columnNumber : real_index::kNoColumn);
            b[slot + real_index::kColumnOrder] = used && r.columns[k].ascending ? 0x01 : 0x00;
        }
        wr::put32(b, at + real_index::kUsageMap, r.usageMap.packed());
        wr::put32(b, at + real_index::kRootPage, r.rootPage);
        b[at + real_index::kFlags] = r.flags;
    }
    for (const LogicalIndexDef& l : def.logicalIndexes) {
        std::size_t at = b.size();
        b.resize(at + logical_index::kBlockLength, 0);
        wr::put32(b, at + logical_index::kMarker, tdef::kBlockMarker);
        wr::put32(b, at + logical_index::kNumber, l.number);
        wr::put32(b, at + logical_index::kRealIndex, l.realIndex);
        wr::put32(b, at + logical_index::kRelatedIndex, logical_index::kNoRelatedIndex);
        // Access writes this into both bytes of every index that is not a foreign key.
        b[at + logical_index::kCascadeUpdates] = logical_index::kNotForeignKey;
        b[at + logical_index::kCascadeDeletes] = logical_index::kNotForeignKey;
        b[at + logical_index::kType] = static_cast<std::uint8_t>(l.type);
    }
    // Index names come from the logical indexes, in the order of their blocks.
    for (const LogicalIndexDef& l : def.logicalIndexes)
        putName(b, l.name);
    for (const LongValueMaps& m : def.longValueMaps) {
        std::size_t at = b.size();
        b.resize(at + long_value_maps::kEntryLength, 0);
        wr::put16(b, at + long_value_maps::kColumnNumber, m.columnNumber);
        wr::put32(b, at + long_value_maps::kOwnedPages, m.ownedPages.packed());
        wr::put32(b, at + long_value_maps::kFreePages, m.freePages.packed());
    }
    // Stands where the next entry's column number would be, so it ends the list even when there
    // are no entries.
    wr::append16(b, long_value_maps::kListEnd);
    // The total, header and end marker included, is known only now.
    wr::put32(b, tdef::kLength, static_cast<std::uint32_t>(b.size()));
    return b;
}

// Rounds up the part beyond the first page. 4,096 bytes need 1 page, 4,097 need 2, 8,184 still fit
// 2 and 8,185 need 3. The early return also keeps the unsigned subtraction from wrapping.
std::size_t tdefPagesNeeded(std::size_t joinedLength) {
    if (joinedLength <= kPageSize)
        return 1;
    return 1 + (joinedLength - kPageSize + tdef::kContinuationBytes - 1) / tdef::kContinuationBytes;
}

std::vector<PageBytes> tdefPageImages(const Bytes& joined, const std::vector<std::uint32_t>& pages) {
    // The count must match exactly: too few pages would lose bytes, too many would chain in empty
    // ones.
    if (pages.size() != tdefPagesNeeded(joined.size()))
        throw Error(ErrorKind::Usage, "a table definition of " + std::to_string(joined.size()) + " bytes needs " +
                                          std::to_string(tdefPagesNeeded(joined.size())) + " pages");
    std::vector<PageBytes> out(pages.size());
    std::size_t from = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        PageBytes& p = out[i];
        std::size_t header = i == 0 ? 0 : tdef::kPageHeader;  // the first page's header is part of the bytes
        // With 5,000 bytes the first page takes 4,096 and the second the remaining 904, placed
        // after its 8-byte header.
        std::size_t n = std::min(joined.size() - from, kPageSize - header);
        std::copy(joined.begin() + static_cast<std::ptrdiff_t>(from),
                  joined.begin() + static_cast<std::ptrdiff_t>(from + n), p.begin() + static_cast<std::ptrdiff_t>(header));
        from += n;
        // These header fields are set after the copy, which on the first page would otherwise
        // overwrite them. Continuation pages get their type and mark only here.
        p[page::kType] = page::kTableDefinitionPage;
        p[page::kMark] = page::kMarkValue;
        std::size_t used = header + n;
        // The header size is subtracted once more from what is left, and the test stops that from
        // going below zero. In the 5,000-byte case the first page records 0 and the second, with
        // 912 bytes used, 3,176.
        wr::put16(p, page::kFreeSpace,
                  static_cast<std::uint32_t>(used + tdef::kPageHeader >= kPageSize ? 0 : kPageSize - tdef::kPageHeader - used));
        // The last page holds 0, which ends the chain.
        wr::put32(p, tdef::kNextPage, i + 1 < pages.size() ? pages[i + 1] : 0);
    }
    return out;
}

}  // namespace jet::create
