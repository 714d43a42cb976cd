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

// Room a row leaves for inline long values: what it lacks of the row limit,
// less the 12-byte field of every memo or OLE column that is still empty (so
// that a later value fits the limit). `length` counts a 12-byte field for
// each long value being written.
std::size_t longValueRoom(const TableDef& def, std::size_t length, std::size_t emptyLongValues) {
    if (length > kMaxRowLength)
        ErrorContext{}.withTable(def.name).fail(ErrorKind::Constraint, "the row would take " + std::to_string(length) +
                                                                           " bytes; a row holds at most " +
                                                                           std::to_string(kMaxRowLength));
    std::size_t room = kMaxRowLength - length;
    return room - std::min(room, emptyLongValues * kLongValueFieldLength);
}

// A memo or OLE value's field: inline when small and within `room` (which it
// then takes), else stored anew as long-value rows.
Bytes longValueField(WriteBatch& batch, PageAllocator& allocator, const TableDef& def, const ColumnDef& c,
                     const Value& value, std::size_t& room) {
    Bytes content = longValueContent(c, value);
    if (content.size() <= kMaxInlineLongValue && content.size() <= room) {
        room -= content.size();
        return inlineLongValueField(content);
    }
    LongValueWriter writer(batch, allocator, longValueMapsOf(def, c), columnPlace(def, c));
    return writer.store(content);
}

// The bytes each column puts into the row (long values as longValueField
// has them). `kept` holds, for columns an update leaves alone, the stored
// field to reuse as it is.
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
    std::size_t room = longValueRoom(def, rowLength(def, images), emptyLongValues);
    for (std::size_t i : longValues)
        images[i] = longValueField(batch, allocator, def, def.columns[i], row[i], room);
    return images;
}

// Whether a change reaches a column that an index holds.
bool reachesIndex(const TableDef& def, const Changes& changes) {
    for (const auto& change : changes)
        for (const RealIndexDef& real : def.realIndexes)
            for (const IndexColumn& part : real.columns)
                if (part.columnNumber == def.columns[change.first].number)
                    return true;
    return false;
}

// A Yes/No column has no null: it is No.
Value storedForm(const ColumnDef& c, const Value& value) {
    return c.type == ColumnType::Bool && isNull(value) ? Value{false} : value;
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

RowWriter::RowWriter(Pager& pager, TableDef& def, const ErrorContext& where)
    : pager_(pager), def_(def), where_(where), splice_(ownSplice_) {}

RowWriter::RowWriter(Pager& pager, TableDef& def, const ErrorContext& where, RowSplice& reuse)
    : pager_(pager), def_(def), where_(where), splice_(reuse) {}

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

// The changed columns' bytes into the splice, long values as the rebuild
// stores them. False, before any long value is stored, where the rebuild
// must run instead: it gives the error that the row deserves.
bool RowWriter::spliceChanges(WriteBatch& batch, PageAllocator& allocator, const Changes& changes) {
    bool longValues = false;
    for (const auto& [pos, given] : changes) {
        const ColumnDef& c = def_.columns[pos];
        if (c.type == ColumnType::Bool) {
            if (!isNull(given) && std::get<bool>(given))
                splice_.setBytes(pos);
            else
                splice_.setNull(pos);
        } else if (isNull(given)) {
            splice_.setNull(pos);
        } else if (c.isLongValue()) {
            Bytes& field = splice_.setBytes(pos);
            field.insert(field.end(), kLongValueFieldLength, 0);
            longValues = true;
        } else {
            appendValue(splice_.setBytes(pos), c, given);
        }
    }
    if (!splice_.consistent() || splice_.length() > kMaxRowLength)
        return false;
    if (!longValues)
        return true;
    // In column order, as the rebuild stores them; a column's last change counts.
    std::size_t room = longValueRoom(def_, splice_.length(), splice_.nullLongValues());
    for (std::size_t i = 0; i < def_.columns.size(); ++i) {
        const ColumnDef& c = def_.columns[i];
        if (!c.isLongValue())
            continue;
        const Value* last = nullptr;
        for (const auto& [pos, given] : changes)
            if (pos == i)
                last = &given;
        if (last && !isNull(*last)) {
            const Bytes field = longValueField(batch, allocator, def_, c, *last, room);
            Bytes& out = splice_.setBytes(i);
            out.insert(out.end(), field.begin(), field.end());
        }
    }
    return true;
}

// Every column of the row: the changed ones encoded, the others' stored
// fields kept as they are (views into the row's page, which the update's
// RowAt keeps), its yes/no columns from the null mask.
ColumnImages RowWriter::rebuildImages(WriteBatch& batch, PageAllocator& allocator, const RowView& view,
                                      const Changes& changes) const {
    const std::size_t n = def_.columns.size();
    Row row(n);
    std::vector<bool> changed(n, false);
    for (std::size_t i = 0; i < n; ++i)
        if (def_.columns[i].type == ColumnType::Bool)
            row[i] = view.value(def_.columns[i], pager_);
    for (const auto& [pos, value] : changes) {
        row[pos] = storedForm(def_.columns[pos], value);
        changed[pos] = true;
    }
    std::vector<std::optional<std::span<const std::uint8_t>>> kept(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::span<const std::uint8_t> field;
        if (!changed[i] && def_.columns[i].type != ColumnType::Bool && view.field(def_.columns[i], field))
            kept[i] = field;
    }
    return encodeColumns(batch, allocator, def_, row, kept);
}

void RowWriter::update(RowId id, const Changes& changes, Commit commit) {
    RowAt at = resolveRow(pager_, def_, id, where_);
    RowView view(at.bytes(), def_, id, where_);
    const std::size_t n = def_.columns.size();
    for (const auto& change : changes)
        if (change.first >= n)
            where_.fail(ErrorKind::Usage, "the table has no column at position " + std::to_string(change.first));

    // When a change reaches an index, the index code compares what the
    // indexes hold before and after: the old row's indexed and yes/no
    // columns, and the same with the changes.
    const bool indexesChange = reachesIndex(def_, changes);
    Row old;
    Row row;
    if (indexesChange) {
        old.resize(n);
        const std::vector<std::size_t> indexed = def_.indexedPositions();
        for (std::size_t i = 0; i < n; ++i)
            if (def_.columns[i].type == ColumnType::Bool ||
                std::find(indexed.begin(), indexed.end(), i) != indexed.end())
                old[i] = view.value(def_.columns[i], pager_);
        row = old;
    }
    for (const auto& [pos, value] : changes) {
        const ColumnDef& c = def_.columns[pos];
        if (c.isAutoLong() || c.isAutoGuid())
            refuseAutoNumber(def_, c);
        checkValue(def_, c, value);  // a null stands for No in a Yes/No column, which passes
        if (indexesChange)
            row[pos] = storedForm(c, value);
    }

    WriteBatch batch(pager_);
    PageAllocator allocator(batch);

    // The slot that holds the row's bytes now: its own, or where it moved.
    // Each page is read once: the views stay valid until it is edited.
    RowId home = id;
    std::span<const std::uint8_t> homePage = batch.read(id.page);
    checkDataPage(homePage, id.page, def_.tdefPage, "the page of the row");
    RowExtent homeExtent = rowExtent(homePage, id.row);
    RowExtent headerExtent = homeExtent;
    for (int hop = 0; homeExtent.flags & kRowPointer; ++hop) {
        if (hop == 8)
            where_.damaged("the moved row " + std::to_string(id.row) + " of page " + std::to_string(id.page) +
                           " is forwarded in a loop");
        home = pointerIn(homePage.subspan(homeExtent.start, homeExtent.end - homeExtent.start));
        homePage = batch.read(home.page);
        checkDataPage(homePage, home.page, def_.tdefPage, "where the moved row's data lies");
        homeExtent = rowExtent(homePage, home.row);
    }

    // The new row: spliced into the stored bytes, or else rebuilt whole.
    const bool spliced = !rebuildOnly_ && splice_.start(def_, at.bytes()) && spliceChanges(batch, allocator, changes);
    ColumnImages images;
    Bytes rebuilt;
    if (!spliced)
        images = rebuildImages(batch, allocator, view, changes);
    auto rowBytes = [&](std::size_t padTo) -> std::span<const std::uint8_t> {
        if (spliced)
            return splice_.build(padTo);
        rebuilt = assembleRow(def_, images, padTo);
        return rebuilt;
    };
    const std::size_t length = spliced ? splice_.length() : rowLength(def_, images);
    const std::size_t slot = homeExtent.end - homeExtent.start;
    if (length <= slot) {
        rewriteRow(batch.edit(home.page, WritePhase::Rows), home.row, rowBytes(slot), homeExtent.flags);
    } else if (canResize(homePage, home.row, length)) {
        // Room on its page: the row grows where it is, one page written and
        // no pointer. The free-space map, a hint that every placement checks
        // against the page, is left as it is.
        resizeRow(batch.edit(home.page, WritePhase::Rows), home.row, rowBytes(0), homeExtent.flags);
    } else {
        std::size_t headerLength = headerExtent.end - headerExtent.start;
        if (headerLength < kPointerLength)
            where_.fail(ErrorKind::Unsupported, "row " + std::to_string(id.row) + " of page " + std::to_string(id.page) +
                                                    " is too short to leave a pointer where it was");
        RowPlacer placer(batch, allocator, dataMaps(def_));
        std::optional<std::uint32_t> avoid;
        if (home != id)
            avoid = home.page;  // its page is written after the header: the new home must not share it
        RowId target = placer.place(rowBytes(0), kRowDeleted, WritePhase::MovedRow, avoid);
        // The slot keeps only the pointer, which leaves the rest to the rows
        // of the page that grow next.
        resizeRow(batch.edit(id.page, WritePhase::Rows), id.row, pointerRow(target), kRowPointer);
        if (home != id)
            setRowFlags(batch.edit(home.page, WritePhase::Release), home.row, kRowDeleted | kRowPointer);
    }

    // Without a change to an index there is nothing to plan, and no counter changes.
    std::vector<std::uint32_t> distinct;
    if (indexesChange) {
        const index::IndexChanges indexChanges =
            index::planUpdate(def_, old, row, id, fetchFrom(batch), [&allocator] { return allocator.allocate(); });
        distinct = applyIndexChanges(batch, allocator, def_, indexChanges);
        if (std::any_of(distinct.begin(), distinct.end(), [](std::uint32_t d) { return d != 0; }))
            writeCounters(batch, def_, def_.rowCount, def_.lastAutoNumber, distinct);
    }

    batch.commit(commit);
    if (indexesChange)
        keepCounters(def_, def_.rowCount, def_.lastAutoNumber, distinct);
    if (spliced)
        ++spliced_;
}

}  // namespace jet
