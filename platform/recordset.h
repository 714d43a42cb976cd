// A recordset: the rows one SQL text selected, a current row, its fields.
//
// Its rows are those that matched when it was opened, held as row ids (as a
// client-side cursor holds them); values are read from the file row by row,
// each column of the current row when it is first read. Damage in a Text
// column or a long value (Memo, OLE) fails the move onto its row; in any
// other column, each read of that column.
// A read-only recordset (lock type 1) stays readable after it is detached from
// its connection; an optimistic one (lock type 3) writes each Update at once.
// Every failing call sets Err() and throws Failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jet/format/schema.h"
#include "jet/format/value.h"
#include "platform/variant.h"

namespace jet::index {
class TextMatcher;
}  // namespace jet::index

namespace platform {

class Connection;
class Recordset;

class Field {
public:
    const std::string& Name() const;
    std::int32_t Type() const;  // DataTypeEnum code (platform/constants.h)
    // Throws the no-current-row error at EOF.
    Variant Value() const;
    // Stores into the current or new row; converted to the column's type as
    // assignment allows (a number into a wider number, text into text...).
    void SetValue(const Variant& value);
    // Stores the other field's current value.
    void SetValue(const Field& other);
    // True when the value is a text that equals `text` as the database's `=`
    // compares it (by the column's sort order: letter case and trailing blanks
    // do not count). Throws the no-current-row error at EOF.
    bool TextEquals(const std::string& text) const;
    // True when the value is null, or a text of nothing but blanks (U+0020)
    // or of nothing at all; learnt from the stored bytes where they are not
    // decoded yet. Throws the no-current-row error at EOF.
    bool IsNullOrBlank() const;

    Field(Field&&) noexcept;
    Field& operator=(Field&&) noexcept;
    ~Field();

private:
    friend class Recordset;
    Field(Recordset& owner, std::size_t tablePosition);
    Recordset* owner_;
    std::size_t column_;  // position in the table's columns
    // The last text TextEquals was given, ready to compare: loops compare
    // every row with the same one.
    mutable std::string lastText_;
    mutable std::unique_ptr<jet::index::TextMatcher> lastMatcher_;
};

class Fields {
public:
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    // 0-based; throws the item-not-found error out of range.
    Field& Item(std::int16_t position);
    // Case-insensitive; throws the item-not-found error naming it.
    Field& Item(const std::string& name);

private:
    friend class Recordset;
    std::vector<Field> items_;
};

class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    std::int32_t CursorLocation() const { return cursorLocation_; }
    void SetCursorLocation(std::int32_t location);

    // source: a SQL text (options adCmdText); lockType adLockReadOnly or
    // adLockOptimistic. The first matching row is current afterwards, or
    // EndOfFile() is true when none matched.
    void Open(const std::string& source, const std::shared_ptr<Connection>& activeConnection,
              std::int32_t cursorType, std::int32_t lockType, std::int32_t options);

    // Setting the active connection to none detaches the recordset (harmless
    // when closed or already detached); the connection may then end.
    void SetActiveConnection(std::nullptr_t);
    const std::shared_ptr<Connection>& ActiveConnection() const { return connection_; }

    std::int32_t State() const;
    // Past the last row (EOF; the C macro of that name rules it out here).
    bool EndOfFile() const;
    // Stores a pending change first (as Update would), then moves on.
    void MoveNext();
    // Drops a pending new row or edit; the recordset can be opened again.
    void Close();

    // Starts a new row (all fields null) that SetValue fills; Update stores it.
    void AddNew();
    // Stores the new row, or the changed fields of the current row, in the file.
    void Update();

    platform::Fields& Fields();

private:
    friend class Field;
    struct Cursor;
    void requireOpen() const;
    void requireWritable() const;
    Variant fieldValue(std::size_t column) const;
    // What fieldValue gives, without copying it.
    const jet::Value& currentValue(std::size_t column) const;
    // What Field::TextEquals answers, from the stored bytes where they are
    // not decoded yet.
    bool currentTextEquals(std::size_t column, const jet::index::TextMatcher& matcher) const;
    // What Field::IsNullOrBlank answers, likewise.
    bool currentIsNullOrBlank(std::size_t column) const;
    void setFieldValue(std::size_t column, const jet::Value& value);
    const jet::ColumnDef& column(std::size_t column) const;

    std::int32_t cursorLocation_ = 2;
    std::shared_ptr<Connection> connection_;
    std::unique_ptr<Cursor> cursor_;
    platform::Fields fields_;
};

}  // namespace platform
