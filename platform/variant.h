// A field value as callers see it: null, text, number, date, boolean or bytes.
// It wraps the engine's exact value, so a value read from one field and
// stored into another goes back to the file bit for bit.
#pragma once

#include <cstdint>
#include <string>

#include "jet/format/value.h"

namespace platform {

class Variant {
public:
    Variant() = default;  // null
    Variant(const jet::Value& value) : value_(value) {}
    // A Decimal as its column stores it: the digits, and where the point goes.
    Variant(const jet::Value& value, std::uint8_t decimalScale) : value_(value), scale_(decimalScale) {}
    Variant(jet::Value&& value) : value_(std::move(value)) {}
    // Text from UTF-8; invalid UTF-8 is replaced by U+FFFD.
    Variant(const std::string& utf8);
    Variant(const char* utf8) : Variant(std::string(utf8)) {}
    Variant(std::u16string text) : value_(std::move(text)) {}
    Variant(bool b) : value_(b) {}
    Variant(std::uint8_t n) : value_(n) {}
    Variant(std::int16_t n) : value_(n) {}
    Variant(std::int32_t n) : value_(n) {}
    Variant(float n) : value_(n) {}
    Variant(double n) : value_(n) {}
    Variant(jet::Currency c) : value_(c) {}
    Variant(jet::DateTime d) : value_(d) {}

    static Variant Null() { return {}; }

    bool IsNull() const { return jet::isNull(value_); }
    bool IsText() const { return std::holds_alternative<std::u16string>(value_); }

    // Text as UTF-8 (lone surrogates become U+FFFD). Other kinds are shown as
    // text the way a user would read them: numbers in decimal, booleans as
    // "True"/"False", dates as "YYYY-MM-DD hh:mm:ss", null as "".
    std::string ToString() const;

    // The exact UTF-16 code units of a text value; nullptr for other kinds.
    const std::u16string* TextUnits() const { return std::get_if<std::u16string>(&value_); }

    // The engine's value, exactly.
    const jet::Value& value() const { return value_; }

    // Digits after the decimal point of a Decimal value.
    std::uint8_t DecimalScale() const { return scale_; }

    bool operator==(const Variant& other) const { return value_ == other.value_ && scale_ == other.scale_; }

private:
    jet::Value value_;
    std::uint8_t scale_ = 0;
};

// The current local date and time as a date value.
Variant Now();

}  // namespace platform
