/*
 * Finds, opens and decodes the rows of one table, and settles text comparisons on stored bytes
 * where it can. A row is reached either by a Scanner, which walks a cursor, or by id through
 * open(), which resolves the slot and checks its pages against the owned-pages map. Both end in a
 * StoredRow, which decodes a column only when asked. The map and the last page found in it are
 * kept between calls and dropped once the pager reports a change to the map's pages.
 */
#include "jet/table/table.h"

#include "jet/base/error.h"
#include "jet/format/text.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/page_meter.h"

namespace jet {

// The members are initialised in declaration order: where_ and epoch_ read db_ and def_, which
// must already hold what the emptied parameters gave up. A write later compares epoch_ with the
// pager's and refuses the table if they differ.
Table::Table(std::shared_ptr<Database> db, TableDef def)
    : db_(std::move(db)), def_(std::move(def)), where_(db_->where().withTable(def_.name)), epoch_(pager().epoch()) {}

Pager& Table::pager() { return db_->pager(); }

Table::Scanner::Scanner(Table& table) : table_(&table), cursor_(table.pager(), table.def_, table.where_) {}

Table::Scanner Table::scan() {
    PageMeter meter(pager(), *this);
    return Scanner(*this);
}

bool Table::Scanner::next(RowId& id) {
    PageMeter meter(table_->pager(), *table_);
    if (!cursor_.next(id)) return false;
    // Kept because row() needs the id as well as the cursor's position. At the end of the scan it
    // still names the last row found, so row() belongs after a next() that returned true.
    current_ = id;
    return true;
}

Table::StoredRow Table::Scanner::row() {
    RowAt at = cursor_.at();
    // A moved row is found through its pointer, with open()'s checks.
    if (at.slot.pointer()) return table_->open(current_);
    return StoredRow(*table_, std::move(at), current_);
}

Row Table::read(RowId id) {
    std::vector<std::size_t> all(def_.columns.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return read(id, all);
}

// The reference points into owned_, so a later call that reloads the map invalidates it.
const UsageMap& Table::ownedMap() {
    // Nothing replaced or dropped since it was read: it stands (the usual
    // case while rows are only read).
    if (owned_ && pager().generation() == ownedGeneration_) return *owned_;
    // The recorded pages mean something only once a map was loaded, hence the order of the two
    // tests.
    if (!owned_ || pager().changedSince(ownedMapPages_, ownedGeneration_)) {
        // Cleared before the load: if that throws, the next call finds no map and loads again
        // instead of using the outdated one. The remembered page goes too, since the old map
        // vouched for it.
        owned_.reset();
        lastOwnedPage_.reset();
        owned_ = UsageMap::load(pager(), def_.ownedPages, where_, "the owned-pages map");
        ownedMapPages_ = owned_->pages();
    }
    // Also moved on when the map was kept. Read at generation 5 with the pager now at 9 and no map
    // page changed, it becomes 9, and the next call returns at the first test.
    ownedGeneration_ = pager().generation();  // it stands as of now
    return *owned_;
}

bool Table::owns(std::uint32_t page) {
    // Must come before the look at lastOwnedPage_, which this call may clear. Only pages found are
    // remembered; a missing one is looked up afresh.
    const UsageMap& map = ownedMap();
    if (lastOwnedPage_ == page) return true;
    if (!map.contains(pager(), page)) return false;
    lastOwnedPage_ = page;
    return true;
}

void Table::readAheadFor(std::span<const RowId> upcoming) {
    if (upcoming.empty() || pager().cached(upcoming.front().page)) return;
    const std::uint32_t first = upcoming.front().page;
    std::uint32_t last = first;
    for (const RowId& id : upcoming) {
        // Testing for a step backwards first keeps the unsigned subtraction from wrapping. With a
        // limit above 2, pages 10, 10, 12, 11 stop at 11 and give the range 10 to 12.
        if (id.page < last || id.page - first >= kReadAheadPages) break;
        last = id.page;
    }
    // Pages between the rows are read as well: 10 to 12 is three pages, though no row named 11.
    pager().readAhead(first, last - first + 1);
}

Table::StoredRow Table::open(RowId id) {
    PageMeter meter(pager(), *this);
    RowAt at = locate(id);
    return StoredRow(*this, std::move(at), id);
}

// For a row with its header slot on page 20 and its bytes on page 31, both pages must be in the
// map. For an unmoved row they are the same page, and lastOwnedPage_ answers the second check.
RowAt Table::locate(RowId id) {
    RowAt at = resolveRow(pager(), def_, id, where_);
    // A scan finds rows through the map; a row reached another way (an
    // index, a moved row) must be on a page the map lists, or a scan and an
    // index would disagree without a word.
    for (std::uint32_t page : {id.page, at.page.pageNo()})
        if (!owns(page))
            where_.damaged("row " + std::to_string(id.row) + " of page " + std::to_string(id.page) + ": page " +
                           std::to_string(page) + " is not in the owned-pages map");
    return at;
}

// at_ is declared before view_, so the bytes are taken from the member and not from the moved-from
// parameter.
Table::StoredRow::StoredRow(Table& table, RowAt at, RowId id)
    : table_(&table), at_(std::move(at)), view_(at_.bytes(), table.def_, id, table.where_) {}

namespace {
[[noreturn]] void noColumnAt(const TableDef& def, std::size_t position) {
    ErrorContext{}.withTable(def.name).fail(ErrorKind::Usage,
                                            "the table has no column at position " + std::to_string(position));
}

// A Text value's stored bytes against the matcher: settled on the bytes where
// they tell, decoded otherwise; `what` names the value where it is damaged.
template <class What>
bool storedTextEquals(std::span<const std::uint8_t> stored, const ColumnDef& c, const ErrorContext& where,
                      const index::TextMatcher& matcher, std::u16string& scratch, What what) {
    // This can only settle a no. Anything else still has to be decoded and compared under the
    // column's rules.
    if (matcher.differsFromStored(stored)) return false;
    decodeInlineText(stored, scratch, where, what);
    return index::textEquals(scratch, matcher.text(), c);
}

// A Text column of a row against the matcher. Reads nothing but the row.
bool inlineTextEquals(const RowView& view, const ColumnDef& c, const ErrorContext& where, const index::TextMatcher& matcher,
                      std::u16string& scratch) {
    std::span<const std::uint8_t> stored;
    // A NULL ends here as not equal, before its bytes are looked at.
    return view.field(c, stored) && storedTextEquals(stored, c, where, matcher, scratch, [&] { return view.describe(c); });
}
}  // namespace

const ColumnDef& Table::columnAt(const TableDef& def, std::size_t position) {
    if (position >= def.columns.size()) [[unlikely]]
        noColumnAt(def, position);
    return def.columns[position];
}

const ColumnDef& Table::StoredRow::column(std::size_t position) const { return columnAt(table_->def_, position); }

Value Table::StoredRow::value(std::size_t position) const {
    PageMeter meter(table_->pager(), *table_);
    return view_.value(column(position), table_->pager());
}

bool Table::StoredRow::text(std::size_t position, std::u16string& out) const {
    PageMeter meter(table_->pager(), *table_);
    return view_.text(column(position), table_->pager(), out);
}

namespace {
// What StoredTextUnits::wellFormed answers, settled here for the text most
// rows hold (two-byte, or compressed without a switch).
bool readableText(std::span<const std::uint8_t> bytes) {
    // Without the FF FE mark the text is two-byte units, so 4 bytes pass, 5 fail and an empty
    // value passes.
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return bytes.size() % 2 == 0;
    return isOneByteText(bytes) || StoredTextUnits(bytes).wellFormed();
}
}  // namespace

// `out` needs at least as many elements as `positions`. Each receives a span, not a copy, so it is
// to be used only while this row is open.
void Table::StoredRow::storedTexts(std::span<const std::size_t> positions, std::span<StoredText> out) const {
    const TableDef& def = table_->def_;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const ColumnDef& c = columnAt(def, positions[k]);
        if (c.type != ColumnType::Text)
            table_->where_.withColumn(c.name).fail(ErrorKind::Usage, "the column is not a Text column");
        StoredText& text = out[k];
        text.null = !view_.field(c, text.bytes);
        if (text.null) {
            // The caller may reuse `out` from row to row, so a NULL must not keep an earlier row's
            // span.
            text.bytes = {};
        } else if (!readableText(text.bytes)) {
            std::u16string unused;
            this->text(positions[k], unused);  // reports the damage
        }
    }
}

bool Table::StoredRow::textEquals(std::size_t position, const StoredText& text, const index::TextMatcher& matcher,
                                  std::u16string& scratch) const {
    // Cheapest answers first: bytes that rule equality out, then bytes that prove it, and only
    // then a decode. The bytes must have passed storedTexts, as this test takes them to be
    // readable.
    if (text.null || matcher.differsFromReadable(text.bytes)) return false;
    if (matcher.isStoredForm(text.bytes)) return true;
    const ColumnDef& c = column(position);
    decodeInlineText(text.bytes, scratch, table_->where_, [&] { return view_.describe(c); });
    return index::textEquals(scratch, matcher.text(), c);
}

bool Table::StoredRow::textEquals(std::size_t position, const index::TextMatcher& matcher,
                                  std::u16string& scratch) const {
    const ColumnDef& c = column(position);
    if (c.type == ColumnType::Text) return inlineTextEquals(view_, c, table_->where_, matcher, scratch);
    // text() is false for NULL, so whatever an earlier row left in scratch is not compared.
    return text(position, scratch) && index::textEquals(scratch, matcher.text(), c);
}

// Keeps pointers to `def` and `where`, so both must outlive the row.
Table::ScannedRow::ScannedRow(std::span<const std::uint8_t> bytes, const TableDef& def, RowId id, const ErrorContext& where)
    : def_(&def), where_(&where), view_(bytes, def, id, where) {}

// Writes into the caller's scratch, so tests running at the same time each need their own.
bool Table::ScannedRow::textEquals(std::size_t position, const index::TextMatcher& matcher,
                                   std::u16string& scratch) const {
    const ColumnDef& c = columnAt(*def_, position);
    if (c.type != ColumnType::Text)
        where_->withColumn(c.name).fail(ErrorKind::Usage, "the column is not a Text column: a threaded scan cannot read it");
    return inlineTextEquals(view_, c, *where_, matcher, scratch);
}

bool Table::ScannedRow::stored(std::size_t position, std::span<const std::uint8_t>& out) const {
    return view_.field(columnAt(*def_, position), out);
}

// Looked up by the definition page, the same key under which insert drops the memo and update
// takes it out and puts it back patched.
std::shared_ptr<const ScanMemo> Table::scanMemo() { return db_->scanMemo(def_.tdefPage); }

// The bytes carry no NULL mark, so NULLs must be settled before the call. No row is at hand
// either, so an error can name only the column.
bool Table::memoTextEquals(std::span<const std::uint8_t> stored, std::size_t position, const index::TextMatcher& matcher,
                           std::u16string& scratch) const {
    const ColumnDef& c = columnAt(def_, position);
    return storedTextEquals(stored, c, where_, matcher, scratch,
                            [&] { return "a value of column " + c.name + " met by an earlier scan"; });
}

Row Table::read(RowId id, const std::vector<std::size_t>& positions) {
    const StoredRow row = open(id);
    Row values(def_.columns.size());
    // The right side is evaluated first, so a position out of range throws in value() before it
    // can index `values`. Reading only position 2 of four columns still returns four values.
    for (std::size_t p : positions) values[p] = row.value(p);
    return values;
}

// seek() uses the result to pick from realIndexes, a separate list, so the two kinds of number are
// not interchangeable.
std::size_t Table::realIndexOf(std::size_t logicalIndex) const {
    if (logicalIndex >= def_.logicalIndexes.size())
        where_.fail(ErrorKind::Usage, "the table has no index " + std::to_string(logicalIndex));
    return def_.logicalIndexes[logicalIndex].realIndex;
}

}  // namespace jet
