/*
 * Turns a value into what a column stores, or raises an error naming the column. In assignable,
 * nulls and values of the column's own type pass through, textual columns get the value's text,
 * and numbers travel as a double from numberOf to fromNumber, which gives nothing when the target
 * can't hold them. Dates and doubles are exchanged afterwards, and what no step accepts ends in
 * the conversion error.
 */
#include "platform/assign.h"

#include <cmath>
#include <limits>
#include <optional>

#include "platform/errors.h"
#include "jet/format/text.h"
#include "platform/variant.h"

namespace platform {

namespace {

bool sameType(const jet::Value& v, jet::ColumnType type) {
    switch (type) {
    case jet::ColumnType::Bool: return std::holds_alternative<bool>(v);
    case jet::ColumnType::Byte: return std::holds_alternative<std::uint8_t>(v);
    case jet::ColumnType::Int: return std::holds_alternative<std::int16_t>(v);
    case jet::ColumnType::Long: return std::holds_alternative<std::int32_t>(v);
    case jet::ColumnType::Currency: return std::holds_alternative<jet::Currency>(v);
    case jet::ColumnType::Single: return std::holds_alternative<float>(v);
    case jet::ColumnType::Double: return std::holds_alternative<double>(v);
    case jet::ColumnType::DateTime: return std::holds_alternative<jet::DateTime>(v);
    case jet::ColumnType::Guid: return std::holds_alternative<jet::Guid>(v);
    case jet::ColumnType::Numeric: return std::holds_alternative<jet::Decimal>(v);
    case jet::ColumnType::Text:
    case jet::ColumnType::Memo: return std::holds_alternative<std::u16string>(v);
    case jet::ColumnType::Binary:
    case jet::ColumnType::Ole:
    case jet::ColumnType::Internal: return std::holds_alternative<jet::Bytes>(v);
    }
    return false;
}

// The number a numeric value stands for (booleans as VB has them: True is -1).
std::optional<double> numberOf(const jet::Value& v) {
    if (const auto* b = std::get_if<bool>(&v)) return *b ? -1.0 : 0.0;
    if (const auto* n = std::get_if<std::uint8_t>(&v)) return *n;
    if (const auto* n = std::get_if<std::int16_t>(&v)) return *n;
    if (const auto* n = std::get_if<std::int32_t>(&v)) return *n;
    if (const auto* n = std::get_if<float>(&v)) return static_cast<double>(*n);
    if (const auto* n = std::get_if<double>(&v)) return *n;
    if (const auto* c = std::get_if<jet::Currency>(&v)) return static_cast<double>(c->scaled) / 10000.0;
    // Dates, GUIDs, decimals, text and binary give no number, so the text "12" is not parsed for a
    // Long column.
    return std::nullopt;
}

template <class Integer>
std::optional<jet::Value> integral(double n) {
    // The range is tested before the cast, since casting a double the integer can't hold is
    // undefined. Fractions are refused, not rounded: for a Byte, 255 passes, while 2.5, 256 and
    // True's -1 give nothing.
    if (n != std::trunc(n) || n < static_cast<double>(std::numeric_limits<Integer>::min()) ||
        n > static_cast<double>(std::numeric_limits<Integer>::max()))
        return std::nullopt;
    return jet::Value(static_cast<Integer>(n));
}

std::optional<jet::Value> fromNumber(double n, jet::ColumnType type) {
    switch (type) {
    case jet::ColumnType::Bool: return jet::Value(n != 0);
    case jet::ColumnType::Byte: return integral<std::uint8_t>(n);
    case jet::ColumnType::Int: return integral<std::int16_t>(n);
    case jet::ColumnType::Long: return integral<std::int32_t>(n);
    case jet::ColumnType::Single:
        if (std::fabs(n) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
        return jet::Value(static_cast<float>(n));
    case jet::ColumnType::Double: return jet::Value(n);
    case jet::ColumnType::Currency: {
        // Rounds to four decimals: 1.23456 gives 12345.6, then 12346, which stands for 1.2346.
        const double scaled = std::round(n * 10000.0);
        // The limit lies just below the int64 maximum of about 9.223e18, so too large an amount is
        // refused before the cast.
        if (std::fabs(scaled) >= 9.2e18) return std::nullopt;
        return jet::Value(jet::Currency{static_cast<std::int64_t>(scaled)});
    }
    default: return std::nullopt;
    }
}

std::string kindOf(const jet::Value& v) {
    // Indexed by the variant's position, so the entries must keep the order of jet::Value's
    // alternatives.
    static constexpr const char* kNames[] = {"Null",  "a Boolean", "a Byte", "an Integer", "a Long",
                                             "a Currency", "a Single", "a Double", "a date",
                                             "a GUID", "a Decimal", "a text", "binary data"};
    return kNames[v.index()];
}

}  // namespace

jet::Value assignable(const jet::Value& value, const jet::ColumnDef& column, const std::string& table) {
    // Spelled out only for an error: a value stored is never named.
    const auto name = [&] { return table + "." + column.name; };
    if (jet::isNull(value) || sameType(value, column.type)) {
        // The length counts bytes and a UTF-16 unit takes two: a length of 100 holds 50 units, and
        // 51 raise the error. Memo text is not measured.
        if (const auto* text = std::get_if<std::u16string>(&value);
            text && column.type == jet::ColumnType::Text && text->size() * 2 > column.length)
            raise(ErrorCode::ValueTooLong, {name()});
        return value;
    }
    // The inner call finds text, the column's own type, so it goes no deeper and applies the same
    // length check to the converted text.
    if (column.isTextual()) return assignable(jet::Value(jet::toUtf16(Variant(value).ToString())), column, table);
    if (const auto n = numberOf(value))
        if (auto converted = fromNumber(*n, column.type)) return *converted;
    if (const auto* d = std::get_if<jet::DateTime>(&value); d && column.type == jet::ColumnType::Double)
        return jet::Value(d->days);
    // Other numeric types don't become dates: a Long for a date column goes on to the error.
    if (const auto* n = std::get_if<double>(&value); n && column.type == jet::ColumnType::DateTime)
        return jet::Value(jet::DateTime{*n});
    raise(ErrorCode::ConversionError, {name(), kindOf(value)});
}

}  // namespace platform
