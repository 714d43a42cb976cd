#include "platform/recordset.h"

#include <algorithm>
#include <optional>
#include <span>

#include "jet/base/error.h"
#include "jet/format/text.h"
#include "jet/index/text_key.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "platform/assign.h"
#include "platform/connection.h"
#include "platform/constants.h"
#include "platform/errors.h"
#include "platform/file_session.h"
#include "platform/row_checks.h"
#include "platform/sql/parser.h"
#include "platform/sql/plan.h"
#include "platform/type_codes.h"

namespace platform {

// The open state: the rows that matched at the open, where we are, and the
// row being built or changed.
struct Recordset::Cursor {
    std::string dataSource;
    std::shared_ptr<jet::Database> database;
    std::shared_ptr<jet::Table> table;
    bool updatable = false;
    std::vector<jet::RowId> rows;
    std::size_t current = 0;
    std::vector<std::size_t> columns;
    std::vector<std::size_t> keyPositions;  // the columns any index holds: all that checkKeys reads

    // The current row where it is stored, and its columns by position:
    // callers read a few columns of each of many rows, so a column is
    // decoded when first asked for, then kept until the cursor moves. The
    // page the row is on stays as it was on arrival, so what a caller reads
    // later is still the row as it was then.
    std::optional<jet::Table::StoredRow> stored;
    enum class Held : std::uint8_t {
        Value,       // values[p] holds it
        Stored,      // only the stored row does
        StoredText,  // likewise, a Text column's
    };
    std::vector<Held> held;
    // How the columns stand on arrival at a row, and those read then, in
    // column order: the Text columns checked, the long values decoded.
    std::vector<Held> arrival;
    std::vector<std::size_t> readOnArrival;
    // The Text columns among them, in that order, and where each was found
    // on arrival; textSlot gives a column's place among them.
    std::vector<std::size_t> arrivalTexts;
    std::vector<jet::Table::StoredRow::StoredText> texts;
    std::vector<std::size_t> textSlot;
    // What arrival does, in column order (which decides the damage reported):
    // a long value decoded, or a run of Text columns located in one pass.
    struct ArrivalStep {
        std::size_t longValue = 0;
        std::size_t texts = 0;  // 0: the long value
    };
    std::vector<ArrivalStep> arrivalSteps;
    jet::Row values;
    // The storage of texts that a column no longer holds, for its next text:
    // a visit of many rows allocates nothing per row.
    std::vector<std::u16string> spare;
    std::u16string scratch;  // where a comparison decodes a stored text

    enum class Edit { None, Adding, Changing };
    Edit edit = Edit::None;
    std::vector<std::pair<std::size_t, jet::Value>> changes;

    bool atEnd() const { return edit != Edit::Adding && current >= rows.size(); }

    // On arrival at a row, its Text columns are checked (damage in one that
    // nobody reads still fails the row) and decoded on request; long values
    // are read, as they live on pages of their own that later writes may
    // reuse; the other columns are decoded on request.
    void prepare() {
        const std::vector<jet::ColumnDef>& all = table->def().columns;
        arrival.assign(all.size(), Held::Value);
        for (std::size_t position : columns) {
            if (all[position].type == jet::ColumnType::Text)
                arrival[position] = Held::StoredText;
            else if (!all[position].isLongValue())
                arrival[position] = Held::Stored;
            if (arrival[position] != Held::Stored) readOnArrival.push_back(position);
        }
        textSlot.assign(all.size(), 0);
        for (std::size_t position : readOnArrival) {
            if (arrival[position] != Held::StoredText) {
                arrivalSteps.push_back({position, 0});
                continue;
            }
            if (arrivalSteps.empty() || arrivalSteps.back().texts == 0) arrivalSteps.push_back({0, 0});
            ++arrivalSteps.back().texts;
            textSlot[position] = arrivalTexts.size();
            arrivalTexts.push_back(position);
        }
        texts.resize(arrivalTexts.size());
        values.resize(all.size());
        spare.resize(all.size());
    }

    // Arrives on the current row (prepared).
    void load() {
        const std::size_t count = arrival.size();
        stored.reset();
        if (current >= rows.size()) {  // nothing is read at the end
            held.assign(count, Held::Value);
            return;
        }
        // Nothing reads `held` before the row is in: it is set once, at the
        // end or on failure, not cleared first (a visit arrives at every row).
        try {
            // The previous row's page was just read: no need to look ahead.
            if (current == 0 || rows[current].page != rows[current - 1].page)
                table->readAheadFor(std::span(rows).subspan(current));
            stored.emplace(table->open(rows[current]));
            std::size_t located = 0;
            for (const ArrivalStep& step : arrivalSteps) {
                if (step.texts == 0) {
                    decode(step.longValue);
                    continue;
                }
                stored->storedTexts(std::span(arrivalTexts).subspan(located, step.texts),
                                    std::span(texts).subspan(located, step.texts));
                located += step.texts;
            }
            held = arrival;
        } catch (...) {
            // Nothing of the previous row may pass for this one's.
            for (std::size_t position = 0; position < count; ++position) put(position, jet::Value{});
            held.assign(count, Held::Value);
            stored.reset();
            throw;
        }
    }

    const jet::Value& value(std::size_t position) {
        if (held[position] != Held::Value) {
            decode(position);  // a failure leaves it stored: every read reports it
            held[position] = Held::Value;
        }
        return values[position];
    }

    // A Text column whose current value is still only in the stored row,
    // where a test can read it without decoding it: its bytes as found on
    // arrival, or null.
    const jet::Table::StoredRow::StoredText* storedText(std::size_t position) const {
        if (held[position] != Held::StoredText || edit == Edit::Adding) return nullptr;
        if (std::any_of(changes.begin(), changes.end(), [&](const auto& change) { return change.first == position; }))
            return nullptr;
        return &texts[textSlot[position]];
    }

    // Stores `value` as the column's, keeping the storage of a text it held.
    void put(std::size_t position, jet::Value&& value) {
        if (auto* text = std::get_if<std::u16string>(&values[position])) spare[position].swap(*text);
        values[position] = std::move(value);
    }

private:
    void decode(std::size_t position) {
        if (!table->def().columns[position].isTextual()) {
            values[position] = stored->value(position);
            return;
        }
        auto* text = std::get_if<std::u16string>(&values[position]);
        if (!text) text = &values[position].emplace<std::u16string>(std::move(spare[position]));
        if (!stored->text(position, *text)) put(position, jet::Value{});
    }
};

namespace {

// Runs engine work, turning its errors into the platform's. Damage met is
// noted by the database, which then refuses every write.
template <class Work>
auto engine(jet::Database& database, const std::string& path, Work&& work) {
    try {
        return work();
    } catch (const jet::Error& e) {
        database.noteDamage(e);
        raiseFrom(e, path, EngineStep::Operation);
    }
}

}  // namespace

Recordset::Recordset() = default;
Recordset::~Recordset() {
    // Let go without a close: what the saves held goes out now, to stand at
    // the session's commit (a destructor cannot report; Close and the move
    // past the last row do).
    if (cursor_ && cursor_->updatable) {
        try {
            cursor_->database->writeHeld();
        } catch (const jet::Error&) {
        }
    }
}

void Recordset::SetCursorLocation(std::int32_t location) {
    if (cursor_) raise(ErrorCode::ObjectOpen);
    if (location != adUseClient && location != adUseServer)
        raise(ErrorCode::InvalidArgument, {"cursor location " + std::to_string(location)});
    cursorLocation_ = location;
}

void Recordset::Open(const std::string& source, const std::shared_ptr<Connection>& activeConnection,
                     std::int32_t cursorType, std::int32_t lockType, std::int32_t options) {
    if (cursor_) raise(ErrorCode::ObjectOpen);
    if (!activeConnection || activeConnection->State() != adStateOpen) raise(ErrorCode::ConnectionUnusable);
    if (options != adCmdText) raise(ErrorCode::InvalidArgument, {"options " + std::to_string(options)});
    if (cursorType < adOpenForwardOnly || cursorType > adOpenStatic)
        raise(ErrorCode::InvalidArgument, {"cursor type " + std::to_string(cursorType)});
    if (lockType != adLockReadOnly && lockType != adLockOptimistic)
        raise(ErrorCode::InvalidArgument, {"lock type " + std::to_string(lockType)});

    const sql::Query query = sql::parse(source);
    auto cursor = std::make_unique<Cursor>();
    cursor->dataSource = activeConnection->DataSource();
    cursor->updatable = lockType == adLockOptimistic;
    cursor->database = cursor->updatable ? activeConnection->writableDatabase() : activeConnection->database();
    const std::string& path = cursor->dataSource;
    cursor->table = engine(*cursor->database, path, [&] {
        try {
            return cursor->database->table(query.table);
        } catch (const jet::Error& e) {
            if (e.kind() == jet::ErrorKind::NotFound) raise(ErrorCode::TableNotFound, {query.table});
            throw;
        }
    });
    const sql::Plan plan = sql::makePlan(query, cursor->table->def());
    cursor->columns = plan.columns;
    cursor->keyPositions = cursor->table->def().indexedPositions();
    cursor->rows = engine(*cursor->database, path, [&] { return sql::selectRows(plan, *cursor->table); });
    cursor->prepare();
    engine(*cursor->database, path, [&] { cursor->load(); });

    fields_.items_.clear();
    for (std::size_t position : plan.columns) fields_.items_.push_back(Field(*this, position));
    cursor_ = std::move(cursor);
    connection_ = activeConnection;
}

void Recordset::SetActiveConnection(std::nullptr_t) { connection_.reset(); }

std::int32_t Recordset::State() const { return cursor_ ? adStateOpen : adStateClosed; }

void Recordset::requireOpen() const {
    if (!cursor_) raise(ErrorCode::ObjectClosed);
}

bool Recordset::EndOfFile() const {
    requireOpen();
    return cursor_->atEnd();
}

void Recordset::MoveNext() {
    requireOpen();
    // Moving on stores a pending change first, as Update would.
    if (cursor_->edit != Cursor::Edit::None) Update();
    if (cursor_->atEnd()) raise(ErrorCode::NoCurrentRecord);
    ++cursor_->current;
    engine(*cursor_->database, cursor_->dataSource, [&] {
        // Past the last row, no update follows: what the saves held goes out.
        if (cursor_->updatable && cursor_->atEnd()) cursor_->database->writeHeld();
        cursor_->load();
    });
}

void Recordset::Close() {
    requireOpen();
    if (cursor_->updatable) engine(*cursor_->database, cursor_->dataSource, [&] { cursor_->database->writeHeld(); });
    // A pending new row or change is dropped with the cursor.
    cursor_.reset();
    fields_.items_.clear();
}

void Recordset::requireWritable() const {
    requireOpen();
    if (!cursor_->updatable) raise(ErrorCode::NotUpdatable);
    if (!connection_) raise(ErrorCode::ConnectionUnusable);
}

void Recordset::AddNew() {
    requireWritable();
    if (cursor_->edit != Cursor::Edit::None) Update();
    cursor_->edit = Cursor::Edit::Adding;
    cursor_->changes.clear();
}

void Recordset::Update() {
    requireWritable();
    Cursor& c = *cursor_;
    if (c.edit == Cursor::Edit::None) return;
    jet::Table& table = *c.table;
    // Rows stored stand at once, unless a session holds the file: they then
    // stand at its commit.
    const bool session = HeldBySession(*c.database);
    engine(*c.database, c.dataSource, [&] {
        if (c.edit == Cursor::Edit::Adding) {
            jet::Row row(table.def().columns.size());
            for (auto& [position, value] : c.changes) row[position] = value;
            checkKeys(table, row, std::nullopt);
            const jet::RowId id = table.insert(row);
            // The new row becomes the current one.
            c.rows.push_back(id);
            c.current = c.rows.size() - 1;
        } else {
            const jet::RowId id = c.rows[c.current];
            // An update that leaves every indexed column alone cannot break a
            // key, and the row's keys need not be read for it.
            const bool keysChange = std::any_of(c.changes.begin(), c.changes.end(), [&](const auto& change) {
                return std::find(c.keyPositions.begin(), c.keyPositions.end(), change.first) != c.keyPositions.end();
            });
            if (keysChange) {
                jet::Row keys = table.read(id, c.keyPositions);
                std::vector<std::size_t> changed;
                for (auto& [position, value] : c.changes) {
                    keys[position] = value;
                    changed.push_back(position);
                }
                checkKeys(table, keys, id, changed);
            }
            // In a session, saves of rows that others follow may wait for
            // theirs: the move past the last row, or the close, writes what
            // waits. Without one, each save stands at once.
            const bool wait = session && c.current + 1 < c.rows.size();
            table.update(id, c.changes, wait ? jet::Commit::Hold : jet::Commit::Now);
            // The row now holds what it held plus the changes, exactly as given.
            for (auto& [position, value] : c.changes) {
                c.put(position, std::move(value));
                c.held[position] = Cursor::Held::Value;
            }
        }
        if (!session) c.database->commit();
        const bool added = c.edit == Cursor::Edit::Adding;
        c.edit = Cursor::Edit::None;
        c.changes.clear();
        // A new row is read back: the engine numbered its auto-number.
        if (added) c.load();
    });
}

Fields& Recordset::Fields() {
    requireOpen();
    return fields_;
}

const jet::ColumnDef& Recordset::column(std::size_t position) const {
    requireOpen();
    return cursor_->table->def().columns[position];
}

Variant Recordset::fieldValue(std::size_t position) const {
    const jet::Value& value = currentValue(position);
    const jet::ColumnDef& column = cursor_->table->def().columns[position];
    return Variant(value, column.type == jet::ColumnType::Numeric ? column.scale : 0);
}

const jet::Value& Recordset::currentValue(std::size_t position) const {
    static const jet::Value none;
    requireOpen();
    Cursor& c = *cursor_;
    for (const auto& [changed, value] : c.changes)
        if (changed == position) return value;
    if (c.edit == Cursor::Edit::Adding) return none;
    if (c.atEnd()) raise(ErrorCode::NoCurrentRecord);
    const jet::Value* value = nullptr;
    engine(*c.database, c.dataSource, [&] { value = &c.value(position); });
    return *value;
}

bool Recordset::currentTextEquals(std::size_t position, const jet::index::TextMatcher& matcher) const {
    requireOpen();
    Cursor& c = *cursor_;
    if (const auto* text = c.storedText(position))
        return engine(*c.database, c.dataSource, [&] { return c.stored->textEquals(position, *text, matcher, c.scratch); });
    const auto* units = std::get_if<std::u16string>(&currentValue(position));
    return units && jet::index::textEquals(*units, matcher.text(), column(position));
}

namespace {

// Blanks are U+0020 only, as trimming has them.
bool blanksOnly(std::u16string_view units) { return units.find_first_not_of(u' ') == std::u16string_view::npos; }

}  // namespace

bool Recordset::currentIsNullOrBlank(std::size_t position) const {
    requireOpen();
    Cursor& c = *cursor_;
    if (const auto* text = c.storedText(position)) {
        if (text->null) return true;
        jet::StoredTextUnits units(text->bytes);
        for (char16_t unit = 0;;) {
            const auto step = units.next(unit);
            if (step == jet::StoredTextUnits::Step::End) return true;
            if (step == jet::StoredTextUnits::Step::Broken) break;  // decoding reports the damage
            if (unit != u' ') return false;
        }
    }
    const jet::Value& value = currentValue(position);
    const auto* units = std::get_if<std::u16string>(&value);
    return jet::isNull(value) || (units && blanksOnly(*units));
}

void Recordset::setFieldValue(std::size_t position, const jet::Value& value) {
    requireWritable();
    Cursor& c = *cursor_;
    if (c.atEnd()) raise(ErrorCode::NoCurrentRecord);
    jet::Value stored = assignable(value, c.table->def().columns[position], c.table->def().name);
    if (c.edit == Cursor::Edit::None) c.edit = Cursor::Edit::Changing;
    auto same = std::find_if(c.changes.begin(), c.changes.end(), [&](const auto& ch) { return ch.first == position; });
    if (same != c.changes.end())
        same->second = std::move(stored);
    else
        c.changes.emplace_back(position, std::move(stored));
}

Field& Fields::Item(std::int16_t position) {
    if (position < 0 || static_cast<std::size_t>(position) >= items_.size())
        raise(ErrorCode::ItemNotFound, {std::to_string(position)});
    return items_[static_cast<std::size_t>(position)];
}

Field& Fields::Item(const std::string& name) {
    for (Field& f : items_)
        if (jet::sameName(f.Name(), name)) return f;
    raise(ErrorCode::ItemNotFound, {name});
}

Field::Field(Recordset& owner, std::size_t tablePosition) : owner_(&owner), column_(tablePosition) {}
Field::Field(Field&&) noexcept = default;
Field& Field::operator=(Field&&) noexcept = default;
Field::~Field() = default;

const std::string& Field::Name() const { return owner_->column(column_).name; }
std::int32_t Field::Type() const { return dataTypeCode(owner_->column(column_).type); }
Variant Field::Value() const { return owner_->fieldValue(column_); }
void Field::SetValue(const Variant& value) { owner_->setFieldValue(column_, value.value()); }
void Field::SetValue(const Field& other) { SetValue(other.Value()); }
bool Field::TextEquals(const std::string& text) const {
    if (!lastMatcher_ || text != lastText_) {
        lastMatcher_ = std::make_unique<jet::index::TextMatcher>(jet::toUtf16(text));
        lastText_ = text;
    }
    return owner_->currentTextEquals(column_, *lastMatcher_);
}
bool Field::IsNullOrBlank() const { return owner_->currentIsNullOrBlank(column_); }

}  // namespace platform
