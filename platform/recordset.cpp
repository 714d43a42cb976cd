#include "platform/recordset.h"

#include "platform/connection.h"
#include "platform/constants.h"
#include "platform/errors.h"

namespace platform {

struct Recordset::Cursor {};

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

void Recordset::SetCursorLocation(std::int32_t location) {
    if (cursor_) raise(ErrorCode::ObjectOpen);
    cursorLocation_ = location;
}

void Recordset::Open(const std::string&, const std::shared_ptr<Connection>& activeConnection,
                     std::int32_t, std::int32_t, std::int32_t) {
    if (cursor_) raise(ErrorCode::ObjectOpen);
    if (!activeConnection || activeConnection->State() != adStateOpen) raise(ErrorCode::ConnectionUnusable);
    raise(ErrorCode::EngineRefused, {"the engine is not available yet"});
}

void Recordset::SetActiveConnection(std::nullptr_t) { connection_.reset(); }

std::int32_t Recordset::State() const { return cursor_ ? adStateOpen : adStateClosed; }

void Recordset::requireOpen() const {
    if (!cursor_) raise(ErrorCode::ObjectClosed);
}

bool Recordset::EndOfFile() const {
    requireOpen();
    return true;
}

void Recordset::MoveNext() { raise(ErrorCode::NoCurrentRecord); }

void Recordset::Close() {
    requireOpen();
    cursor_.reset();
    fields_.items_.clear();
}

void Recordset::AddNew() { raise(ErrorCode::NotUpdatable); }
void Recordset::Update() { raise(ErrorCode::NotUpdatable); }

Fields& Recordset::Fields() {
    requireOpen();
    return fields_;
}

Variant Recordset::fieldValue(std::size_t) const { raise(ErrorCode::NoCurrentRecord); }
void Recordset::setFieldValue(std::size_t, const jet::Value&) { raise(ErrorCode::NotUpdatable); }
const jet::ColumnDef& Recordset::column(std::size_t) const { raise(ErrorCode::ObjectClosed); }

Field& Fields::Item(std::int16_t position) {
    if (position < 0 || static_cast<std::size_t>(position) >= items_.size())
        raise(ErrorCode::ItemNotFound, {std::to_string(position)});
    return items_[static_cast<std::size_t>(position)];
}

Field& Fields::Item(const std::string& name) {
    for (Field& f : items_)
        if (f.Name() == name) return f;
    raise(ErrorCode::ItemNotFound, {name});
}

const std::string& Field::Name() const { return owner_->column(column_).name; }
std::int32_t Field::Type() const { return adEmpty; }
Variant Field::Value() const { return owner_->fieldValue(column_); }
void Field::SetValue(const Variant& value) { owner_->setFieldValue(column_, value.value()); }
void Field::SetValue(const Field& other) { SetValue(other.Value()); }

}  // namespace platform
