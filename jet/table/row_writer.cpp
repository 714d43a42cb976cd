#include "jet/table/row_writer.h"

#include <algorithm>
#include <limits>
#include <random>
#include <string>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/format/data_page.h"
#include "jet/format/data_page_writer.h"
#include "jet/format/long_value_writer.h"
#include "jet/format/page_allocator.h"
#include "jet/format/row_cursor.h"
#include "jet/format/row_encoder.h"
#include "jet/format/row_placer.h"
#include "jet/format/row_view.h"
#include "jet/format/usage_map_writer.h"
#include "jet/index/index_writer.h"
#include "jet/layout/table_definition.h"
#include "jet/pager/pager.h"
#include "jet/pager/write_batch.h"

namespace jet {

namespace {

// A moved row leaves this much in its slot: the pointer to its new home.
constexpr std::size_t kPointerLength = 4;

ErrorContext columnPlace(const TableDef& def, const ColumnDef& c) {
    return ErrorContext{}.withTable(def.name).withColumn(c.name);
}

[[noreturn]] void refuseAutoNumber(const TableDef& def, const ColumnDef& c) {
    columnPlace(def, c).fail(ErrorKind::Constraint,
                             "the column is an AutoNumber: the database engine assigns its value, so none may be given");
}

Guid randomGuid() {
    static std::random_device device;
    Guid g;
    for (auto& b : g.bytes)
        b = static_cast<std::uint8_t>(device());
    // Version 4, variant 1, in the byte order the file keeps (group 3 is little-endian).
    g.bytes[7] = static_cast<std::uint8_t>((g.bytes[7] & 0x0F) | 0x40);
    g.bytes[8] = static_cast<std::uint8_t>((g.bytes[8] & 0x3F) | 0x80);
    return g;
}

const LongValueMaps& longValueMapsOf(const TableDef& def, const ColumnDef& c) {
    for (const LongValueMaps& m : def.longValueMaps)
        if (m.columnNumber == c.number)
            return m;
    columnPlace(def, c).damaged("the column has no map of its long-value pages");
}

PlacementMaps dataMaps(const TableDef& def) {
    PlacementMaps m;
    m.owner = def.tdefPage;
    m.owned = def.ownedPages;
    if (def.freePages.page != 0)
        m.free = def.freePages;
    m.smallestRow = minimumRowLength(def);
    m.place = ErrorContext{}.withTable(def.name);
    return m;
}

// The bytes each column puts into the row. Long values go inline when they
// are small and the row keeps room for the 12-byte field of every memo or
// OLE column that is still empty (so a later value fits the row limit);
// otherwise they are stored anew as long-value rows. `kept` holds, for
// columns an update leaves alone, the stored field to reuse as it is.
ColumnImages encodeColumns(WriteBatch& batch, PageAllocator& allocator, const TableDef& def, const Row& row,
                           const std::vector<std::optional<std::span<const std::uint8_t>>>& kept) {
    ColumnImages images(def.columns.size());
    std::vector<std::size_t> longValues;
    std::size_t emptyLongValues = 0;
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const ColumnDef& c = def.columns[i];
        if (c.type == ColumnType::Bool) {
            if (std::get<bool>(row[i]))
                images[i] = Bytes{};
        } else if (!kept.empty() && kept[i]) {
            images[i] = ColumnImage::kept(*kept[i]);
        } else if (isNull(row[i])) {
            if (c.isLongValue())
                ++emptyLongValues;
        } else if (c.isLongValue()) {
            images[i] = Bytes(kLongValueFieldLength, 0);
            longValues.push_back(i);
        } else {
            images[i] = encodeValue(c, row[i]);
        }
    }
    std::size_t length = rowLength(def, images);
    if (length > kMaxRowLength)
        ErrorContext{}.withTable(def.name).fail(ErrorKind::Constraint, "the row would take " + std::to_string(length) +
                                                                           " bytes; a row holds at most " +
                                                                           std::to_string(kMaxRowLength));
    std::size_t room = kMaxRowLength - length;
    room -= std::min(room, emptyLongValues * kLongValueFieldLength);
    for (std::size_t i : longValues) {
        const ColumnDef& c = def.columns[i];
        Bytes content = longValueContent(c, row[i]);
        if (content.size() <= kMaxInlineLongValue && content.size() <= room) {
            room -= content.size();
            images[i] = inlineLongValueField(content);
        } else {
            LongValueWriter writer(batch, allocator, longValueMapsOf(def, c), columnPlace(def, c));
            images[i] = writer.store(content);
        }
    }
    return images;
}

// Index pages planned by the index code, and the maps of the pages it took.
// Pages an update lets go leave the index's map but stay marked in use in
// the global map: marking them free could only be done safely after the
// index pages are written, and a leaked page costs only space.
std::vector<std::uint32_t> applyIndexChanges(WriteBatch& batch, PageAllocator& allocator, const TableDef& def,
                                             const index::IndexChanges& changes) {
    for (const auto& [pageNo, image] : changes.pages) {
        if (image.size() != kPageSize)
            ErrorContext{}.withTable(def.name).withPage(pageNo).fail(ErrorKind::Usage,
                                                                     "an index page image is not a whole page");
        auto page = batch.edit(pageNo, WritePhase::Index);
        std::copy(image.begin(), image.end(), page.begin());
    }
    std::vector<std::uint32_t> distinct(def.realIndexes.size(), 0);
    auto newPage = [&allocator] { return allocator.allocate(); };
    for (const index::IndexUpdate& u : changes.indexes) {
        const RealIndexDef& ri = def.realIndexes.at(u.realIndex);
        UsageMapWriter map(batch, ri.usageMap, ErrorContext{}.withTable(def.name).withIndex(def.realIndexName(u.realIndex)),
                           "its page map");
        for (std::uint32_t p : u.allocated)
            map.add(p, newPage);
        for (std::uint32_t p : u.freed)
            map.remove(p);
        distinct[u.realIndex] += u.distinctKeysAdded;
    }
    return distinct;
}

// The counters live in the first definition page; only their bytes change.
void writeCounters(WriteBatch& batch, const TableDef& def, std::uint32_t rowCount, std::uint32_t lastAuto,
                   const std::vector<std::uint32_t>& distinctAdded) {
    auto tdef = batch.edit(def.tdefPage, WritePhase::Definition);
    wr::put32(tdef, layout::tdef::kRowCount, rowCount);
    wr::put32(tdef, layout::tdef::kLastAutoNumber, lastAuto);
    for (std::size_t i = 0; i < def.realIndexes.size(); ++i)
        wr::put32(tdef, layout::index_counters::blockAt(i) + layout::index_counters::kDistinctKeys,
                  def.realIndexes[i].distinctKeys + distinctAdded[i]);
}

void keepCounters(TableDef& def, std::uint32_t rowCount, std::uint32_t lastAuto,
                  const std::vector<std::uint32_t>& distinctAdded) {
    def.rowCount = rowCount;
    def.lastAutoNumber = lastAuto;
    for (std::size_t i = 0; i < def.realIndexes.size(); ++i)
        def.realIndexes[i].distinctKeys += distinctAdded[i];
}

index::PageFetch fetchFrom(WriteBatch& batch) {
    return [&batch](std::uint32_t p) { return batch.read(p); };
}

RowId pointerIn(std::span<const std::uint8_t> bytes) {
    return RowId{wr::get24(bytes, 1), bytes[0]};
}

Bytes pointerRow(RowId target) {
    Bytes b(kPointerLength, 0);
    b[0] = target.row;
    wr::put24(b, 1, target.page);
    return b;
}

}  // namespace

RowWriter::RowWriter(Pager& pager, TableDef& def, const ErrorContext& where) : pager_(pager), def_(def), where_(where) {}

Row RowWriter::withAutoNumbers(const Row& values, std::uint32_t& lastAuto) const {
    if (values.size() != def_.columns.size())
        where_.fail(ErrorKind::Usage, "a row needs " + std::to_string(def_.columns.size()) + " values, not " +
                                          std::to_string(values.size()));
    Row row = values;
    bool counted = false;
    for (std::size_t i = 0; i < def_.columns.size(); ++i) {
        const ColumnDef& c = def_.columns[i];
        if (c.type == ColumnType::Bool && isNull(row[i]))
            row[i] = false;  // a Yes/No column has no null: it is No
        if (!c.isAutoLong() && !c.isAutoGuid())
            continue;
        if (!isNull(row[i]))
            refuseAutoNumber(def_, c);
        if (c.isAutoGuid()) {
            row[i] = randomGuid();
            continue;
        }
        if (!counted) {
            if (lastAuto >= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
                where_.fail(ErrorKind::Constraint, "the table's AutoNumber has reached its limit");
            ++lastAuto;
            counted = true;
        }
        row[i] = static_cast<std::int32_t>(lastAuto);
    }
    return row;
}

void RowWriter::checkValues(const Row& values) const {
    for (std::size_t i = 0; i < def_.columns.size(); ++i)
        checkValue(def_, def_.columns[i], values[i]);
}

RowId RowWriter::insert(const Row& values) {
    // Counted on, the stored count would wrap to 0.
    if (def_.rowCount == std::numeric_limits<std::uint32_t>::max())
        where_.fail(ErrorKind::Constraint, "the table's row count is at its maximum (" + std::to_string(def_.rowCount) +
                                               "): no row can be added");
    std::uint32_t lastAuto = def_.lastAutoNumber;
    Row row = withAutoNumbers(values, lastAuto);
    checkValues(row);

    // Nothing reaches the file before commit, so the index code's checks
    // (run while it plans) still come before the first byte is written.
    WriteBatch batch(pager_);
    PageAllocator allocator(batch);

    ColumnImages images = encodeColumns(batch, allocator, def_, row, {});
    Bytes bytes = assembleRow(def_, images);
    RowPlacer placer(batch, allocator, dataMaps(def_));
    RowId id = placer.place(bytes, 0, WritePhase::Rows);

    index::IndexChanges changes =
        index::planInsert(def_, row, id, fetchFrom(batch), [&allocator] { return allocator.allocate(); });
    std::vector<std::uint32_t> distinct = applyIndexChanges(batch, allocator, def_, changes);
    writeCounters(batch, def_, def_.rowCount + 1, lastAuto, distinct);

    try {
        batch.commit();
    } catch (...) {
        // The raised counter may have reached the file: never hand the number out again.
        def_.lastAutoNumber = lastAuto;
        throw;
    }
    keepCounters(def_, def_.rowCount + 1, lastAuto, distinct);
    return id;
}

void RowWriter::update(RowId id, const Changes& changes, Commit commit) {
    RowAt at = resolveRow(pager_, def_, id, where_);
    RowView view(at.bytes(), def_, id, where_);
    const std::size_t n = def_.columns.size();
    std::vector<bool> changed(n, false);
    for (const auto& change : changes) {
        if (change.first >= n)
            where_.fail(ErrorKind::Usage, "the table has no column at position " + std::to_string(change.first));
        changed[change.first] = true;
    }

    // Of the old row, the update decodes its yes/no columns (kept in the null
    // mask, not in a field) and, when a change reaches an index, what the
    // indexes hold; every other column keeps its stored bytes, or takes its
    // new value.
    std::vector<bool> decode(n, false);
    for (std::size_t i = 0; i < n; ++i)
        decode[i] = def_.columns[i].type == ColumnType::Bool;
    const std::vector<std::size_t> indexed = def_.indexedPositions();
    const bool indexesChange = std::any_of(indexed.begin(), indexed.end(), [&](std::size_t i) { return changed[i]; });
    if (indexesChange)
        for (std::size_t i : indexed) decode[i] = true;
    Row row(n);
    for (std::size_t i = 0; i < n; ++i)
        if (decode[i])
            row[i] = view.value(def_.columns[i], pager_);
    Row old;  // what the indexes held, when they change
    if (indexesChange)
        old = row;

    for (const auto& [pos, value] : changes) {
        const ColumnDef& c = def_.columns[pos];
        if (c.isAutoLong() || c.isAutoGuid())
            refuseAutoNumber(def_, c);
        row[pos] = c.type == ColumnType::Bool && isNull(value) ? Value{false} : value;
        checkValue(def_, c, row[pos]);
    }

    // Views into the row's page, which `at` keeps while the update runs.
    std::vector<std::optional<std::span<const std::uint8_t>>> kept(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::span<const std::uint8_t> field;
        if (!changed[i] && def_.columns[i].type != ColumnType::Bool && view.field(def_.columns[i], field))
            kept[i] = field;
    }

    WriteBatch batch(pager_);
    PageAllocator allocator(batch);

    // The slot that holds the row's bytes now: its own, or where it moved.
    RowId home = id;
    checkDataPage(batch.read(id.page), id.page, def_.tdefPage, "the page of the row");
    RowExtent homeExtent = rowExtent(batch.read(id.page), id.row);
    RowExtent headerExtent = homeExtent;
    for (int hop = 0; homeExtent.flags & kRowPointer; ++hop) {
        if (hop == 8)
            where_.damaged("the moved row " + std::to_string(id.row) + " of page " + std::to_string(id.page) +
                           " is forwarded in a loop");
        auto page = batch.read(home.page);
        home = pointerIn(page.subspan(homeExtent.start, homeExtent.end - homeExtent.start));
        checkDataPage(batch.read(home.page), home.page, def_.tdefPage, "where the moved row's data lies");
        homeExtent = rowExtent(batch.read(home.page), home.row);
    }

    ColumnImages images = encodeColumns(batch, allocator, def_, row, kept);
    std::size_t length = rowLength(def_, images);
    std::size_t slot = homeExtent.end - homeExtent.start;
    if (length <= slot) {
        Bytes bytes = assembleRow(def_, images, slot);
        rewriteRow(batch.edit(home.page, WritePhase::Rows), home.row, bytes, homeExtent.flags);
    } else if (canResize(batch.read(home.page), home.row, length)) {
        // Room on its page: the row grows where it is, one page written and
        // no pointer. The free-space map, a hint that every placement checks
        // against the page, is left as it is.
        Bytes bytes = assembleRow(def_, images);
        resizeRow(batch.edit(home.page, WritePhase::Rows), home.row, bytes, homeExtent.flags);
    } else {
        std::size_t headerLength = headerExtent.end - headerExtent.start;
        if (headerLength < kPointerLength)
            where_.fail(ErrorKind::Unsupported, "row " + std::to_string(id.row) + " of page " + std::to_string(id.page) +
                                                    " is too short to leave a pointer where it was");
        Bytes bytes = assembleRow(def_, images);
        RowPlacer placer(batch, allocator, dataMaps(def_));
        std::optional<std::uint32_t> avoid;
        if (home != id)
            avoid = home.page;  // its page is written after the header: the new home must not share it
        RowId target = placer.place(bytes, kRowDeleted, WritePhase::MovedRow, avoid);
        // The slot keeps only the pointer, which leaves the rest to the rows
        // of the page that grow next.
        resizeRow(batch.edit(id.page, WritePhase::Rows), id.row, pointerRow(target), kRowPointer);
        if (home != id)
            setRowFlags(batch.edit(home.page, WritePhase::Release), home.row, kRowDeleted | kRowPointer);
    }

    index::IndexChanges indexChanges;
    if (indexesChange)
        indexChanges =
            index::planUpdate(def_, old, row, id, fetchFrom(batch), [&allocator] { return allocator.allocate(); });
    std::vector<std::uint32_t> distinct = applyIndexChanges(batch, allocator, def_, indexChanges);
    if (std::any_of(distinct.begin(), distinct.end(), [](std::uint32_t d) { return d != 0; }))
        writeCounters(batch, def_, def_.rowCount, def_.lastAutoNumber, distinct);

    batch.commit(commit);
    keepCounters(def_, def_.rowCount, def_.lastAutoNumber, distinct);
}

}  // namespace jet
