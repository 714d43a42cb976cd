/*
 * Turns column values into stored bytes and lays a whole row out around them. A value first goes
 * through checkValue, which rejects what the column cannot hold; appendValue, or longValueContent
 * for memo and OLE columns, then encodes it on the assumption that it passed. The resulting
 * images, one entry per table column and empty for NULL, go to assembleRow, which checks them
 * against the table definition and writes the row into one buffer. The length functions share the
 * same arithmetic as assembleRow, so a size computed beforehand agrees with the row built later.
 */
#include "jet/format/row_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/format/decimal_digits.h"

namespace jet {

namespace {

ErrorContext columnPlace(const TableDef& table, const ColumnDef& column) {
    return ErrorContext{}.withTable(table.name).withColumn(column.name);
}

// Used for the wrong-type message of checkValue. The return after the switch serves a type value
// outside the enumerators.
const char* typeName(ColumnType type) {
    switch (type) {
    case ColumnType::Bool: return "Yes/No";
    case ColumnType::Byte: return "Byte";
    case ColumnType::Int: return "Integer";
    case ColumnType::Long: return "Long Integer";
    case ColumnType::Currency: return "Currency";
    case ColumnType::Single: return "Single";
    case ColumnType::Double: return "Double";
    case ColumnType::DateTime: return "Date/Time";
    case ColumnType::Binary: return "Binary";
    case ColumnType::Text: return "Text";
    case ColumnType::Ole: return "OLE Object";
    case ColumnType::Memo: return "Memo";
    case ColumnType::Guid: return "Replication ID";
    case ColumnType::Numeric: return "Decimal";
    case ColumnType::Internal: return "internal";
    }
    return "unknown";
}

// Which alternative of Value each column type takes.
bool holdsTypeOf(ColumnType type, const Value& v) {
    // Memo shares the string alternative with Text, and Binary, OLE and Internal share Bytes, so
    // the alternative alone does not tell the column type. A type outside the enumerators matches
    // nothing and makes checkValue fail.
    switch (type) {
    case ColumnType::Bool: return std::holds_alternative<bool>(v);
    case ColumnType::Byte: return std::holds_alternative<std::uint8_t>(v);
    case ColumnType::Int: return std::holds_alternative<std::int16_t>(v);
    case ColumnType::Long: return std::holds_alternative<std::int32_t>(v);
    case ColumnType::Currency: return std::holds_alternative<Currency>(v);
    case ColumnType::Single: return std::holds_alternative<float>(v);
    case ColumnType::Double: return std::holds_alternative<double>(v);
    case ColumnType::DateTime: return std::holds_alternative<DateTime>(v);
    case ColumnType::Guid: return std::holds_alternative<Guid>(v);
    case ColumnType::Numeric: return std::holds_alternative<Decimal>(v);
    case ColumnType::Text:
    case ColumnType::Memo: return std::holds_alternative<std::u16string>(v);
    case ColumnType::Binary:
    case ColumnType::Ole:
    case ColumnType::Internal: return std::holds_alternative<Bytes>(v);
    }
    return false;
}

// Whether the magnitude is below 10^precision.
bool fitsPrecision(const Decimal& d, unsigned precision) {
    // Counts decimal digits instead of comparing against a power of ten: 12345 has five and fits a
    // precision of 5 but not 4. Zero is treated apart, since it is below 10^p for every p of at
    // least 1.
    const std::string digits = decimalDigits(d);
    return digits == "0" ? precision > 0 : digits.size() <= precision;
}

// Jet 4 keeps at most 28 digits; 10^28 fits 94 bits.
constexpr unsigned kMaxPrecision = 28;

template <typename T>
void appendLittle(Bytes& out, T value) {
    auto raw = std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(value);
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(raw.begin(), raw.end());
    for (std::uint8_t b : raw)
        out.push_back(b);
}

}  // namespace

// The type check comes before the switch because each std::get below relies on it. Once a value
// has passed, appendValue can encode it without checking again.
void checkValue(const TableDef& table, const ColumnDef& column, const Value& value) {
    // NULL passes for every column type; whether a column may be NULL is not decided here.
    if (isNull(value))
        return;
    if (!holdsTypeOf(column.type, value))
        columnPlace(table, column).fail(ErrorKind::Usage, std::string("the value is not of the column's type (") +
                                                              typeName(column.type) + ")");
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo: {
        const auto& text = std::get<std::u16string>(value);
        if (!text.empty() && text.front() == u'\uFEFF')
            columnPlace(table, column).fail(ErrorKind::Unsupported,
                                            "the value begins with U+FEFF, which the file cannot store exactly");
        // The column length counts bytes and a character takes two, so a length of 100 admits 50
        // characters. The plain size is what counts, even if the text would later be compressed.
        if (column.type == ColumnType::Text && text.size() * 2 > column.length)
            columnPlace(table, column).fail(ErrorKind::Constraint, "the value is " + std::to_string(text.size()) +
                                                                       " characters long; the column holds " +
                                                                       std::to_string(column.length / 2));
        // The limit is on the plain UTF-16 size, which must stay below 2^30 bytes: 536,870,911
        // characters pass, one more fails.
        if (text.size() * 2 >= (std::size_t{1} << 30))
            columnPlace(table, column).fail(ErrorKind::Constraint, "the value is too long");
        break;
    }
    case ColumnType::Binary:
    case ColumnType::Internal: {
        const auto& bytes = std::get<Bytes>(value);
        // Internal columns need the exact length even when they are not marked fixed; a variable
        // Binary column takes anything up to its length, including no bytes at all.
        bool fixedSize = column.isFixed() || column.type == ColumnType::Internal;
        if (bytes.size() > column.length || (fixedSize && bytes.size() != column.length))
            columnPlace(table, column).fail(ErrorKind::Constraint, "the value is " + std::to_string(bytes.size()) +
                                                                       " bytes long; the column holds " +
                                                                       (fixedSize ? "exactly " : "at most ") +
                                                                       std::to_string(column.length));
        break;
    }
    case ColumnType::Ole:
        if (std::get<Bytes>(value).size() >= (std::size_t{1} << 30))
            columnPlace(table, column).fail(ErrorKind::Constraint, "the value is too long");
        break;
    case ColumnType::Single:
        // Rejects NaN as well as both infinities.
        if (!std::isfinite(std::get<float>(value)))
            columnPlace(table, column).fail(ErrorKind::Constraint, "the value is not a finite number");
        break;
    case ColumnType::Double:
        if (!std::isfinite(std::get<double>(value)))
            columnPlace(table, column).fail(ErrorKind::Constraint, "the value is not a finite number");
        break;
    case ColumnType::DateTime: {
        // The fraction of the day count is the time of day, so the upper bound is exclusive:
        // 2958465.75 is still 18:00 on 31 December 9999, while 2958466.0 is the next day.
        double d = std::get<DateTime>(value).days;
        // Jet's range: 1 January 100 to 31 December 9999.
        if (!std::isfinite(d) || d < -657435.0 || d >= 2958466.0)
            columnPlace(table, column).fail(ErrorKind::Constraint, "the date is out of range");
        break;
    }
    case ColumnType::Numeric: {
        // A precision of 0 in the definition is taken as the maximum of 28. The definition is
        // tested before the value, so a column with an unusable precision or scale fails for every
        // non-null value.
        unsigned precision = column.precision == 0 ? kMaxPrecision : column.precision;
        if (precision > kMaxPrecision || column.scale > precision)
            columnPlace(table, column).fail(ErrorKind::Unsupported, "the column has a precision of " +
                                                                        std::to_string(column.precision) +
                                                                        " and a scale of " + std::to_string(column.scale) +
                                                                        ", which Jet cannot store");
        if (!fitsPrecision(std::get<Decimal>(value), precision))
            columnPlace(table, column).fail(ErrorKind::Constraint,
                                            "the value has more than " + std::to_string(precision) + " digits");
        break;
    }
    // For the remaining types every value of the right alternative can be stored, so the type
    // check was enough.
    default:
        break;
    }
}

// Compression pays only from three characters on, because the marker costs two bytes: "abc" takes
// 5 bytes instead of 6, but "ab" would take 4 either way. The choice is made for the whole text;
// nothing is written until it is settled.
void appendText(Bytes& out, std::u16string_view text, bool compressionAllowed, std::size_t maxCompressed) {
    bool compress = compressionAllowed && text.size() > 2 && text.size() <= maxCompressed;
    // Stops at the first character that rules compression out. A single U+0000 or a single
    // character above U+00FF makes the whole text plain.
    for (std::size_t i = 0; compress && i < text.size(); ++i)
        compress = text[i] >= 0x01 && text[i] <= 0xFF;
    // Sized once, then written in place: an update encodes its texts row after row.
    const std::size_t at = out.size();
    // Bytes already in the buffer stay untouched; the text starts at the old end.
    if (compress) {
        out.resize(at + text.size() + 2);
        std::uint8_t* p = out.data() + at;
        *p++ = 0xFF;
        *p++ = 0xFE;
        for (char16_t c : text)
            *p++ = static_cast<std::uint8_t>(c);
    } else {
        out.resize(at + text.size() * 2);
        std::uint8_t* p = out.data() + at;
        for (char16_t c : text) {
            *p++ = static_cast<std::uint8_t>(c);
            *p++ = static_cast<std::uint8_t>(c >> 8);
        }
    }
}

Bytes encodeText(std::u16string_view text, bool compressionAllowed, std::size_t maxCompressed) {
    Bytes out;
    appendText(out, text, compressionAllowed, maxCompressed);
    return out;
}

// Expects a non-null value that checkValue has accepted. Lengths and ranges are not tested again,
// and std::get throws std::bad_variant_access when the value holds another alternative.
void appendValue(Bytes& out, const ColumnDef& column, const Value& value) {
    switch (column.type) {
    case ColumnType::Byte: out.push_back(std::get<std::uint8_t>(value)); break;
    case ColumnType::Int: wr::append16(out, static_cast<std::uint16_t>(std::get<std::int16_t>(value))); break;
    case ColumnType::Long: wr::append32(out, static_cast<std::uint32_t>(std::get<std::int32_t>(value))); break;
    case ColumnType::Currency: appendLittle(out, std::get<Currency>(value).scaled); break;
    case ColumnType::Single: appendLittle(out, std::get<float>(value)); break;
    case ColumnType::Double: appendLittle(out, std::get<double>(value)); break;
    case ColumnType::DateTime: appendLittle(out, std::get<DateTime>(value).days); break;
    case ColumnType::Guid: {
        const auto& g = std::get<Guid>(value).bytes;
        out.insert(out.end(), g.begin(), g.end());
        break;
    }
    case ColumnType::Numeric: {
        const Decimal& d = std::get<Decimal>(value);
        // The field takes 17 bytes: the sign, then the 128-bit magnitude. A magnitude of 12345
        // (0x3039) gives three zero groups and then 39 30 00 00. The scale is not written; it
        // belongs to the column definition.
        out.push_back(d.negative ? 0x80 : 0x00);
        // Four 32-bit groups, most significant first, each little-endian.
        for (std::uint64_t half : {d.high, d.low}) {
            wr::append32(out, static_cast<std::uint32_t>(half >> 32));
            wr::append32(out, static_cast<std::uint32_t>(half));
        }
        break;
    }
    case ColumnType::Text: {
        const auto& text = std::get<std::u16string>(value);
        if (column.isFixed()) {
            // Fixed text is stored plain, padded with zero bytes.
            const std::size_t start = out.size();
            // Compression is off here, since the padding below must bring the field to exactly the
            // column length. The resize would cut a longer text, which is why checkValue has to
            // come first. With a length of 10, "abc" becomes 6 bytes and 4 zeros.
            appendText(out, text, false);
            out.resize(start + column.length, 0);
        } else {
            // Bit 0x01 of the extra flags is the column's permission to compress; appendText still
            // decides by the text itself.
            appendText(out, text, column.extraFlags & 0x01);
        }
        break;
    }
    case ColumnType::Binary:
    case ColumnType::Internal: {
        const auto& bytes = std::get<Bytes>(value);
        out.insert(out.end(), bytes.begin(), bytes.end());
        break;
    }
    // A boolean lives in the null mask alone, and memo and OLE values go through longValueContent,
    // so none of the three has plain bytes to append.
    case ColumnType::Bool:
    case ColumnType::Memo:
    case ColumnType::Ole:
        ErrorContext{}.withColumn(column.name).fail(ErrorKind::Usage, "the column is not stored as plain bytes");
    }
}

Bytes encodeValue(const ColumnDef& column, const Value& value) {
    Bytes out;
    appendValue(out, column, value);
    return out;
}

Bytes longValueContent(const ColumnDef& column, const Value& value) {
    // Memo text is compressed only up to 1024 characters: 1024 compressible characters take 1026
    // bytes, 1025 take 2050. OLE bytes are returned as they are.
    if (column.type == ColumnType::Memo)
        return encodeText(std::get<std::u16string>(value), column.extraFlags & 0x01, 1024);
    return std::get<Bytes>(value);
}

// Takes the furthest end of a fixed column, not the sum of the lengths, so gaps between columns
// count and the column order does not matter. Columns at offset 0 with 4 bytes and offset 8 with 8
// bytes give 16. Booleans have no place in this area.
std::size_t fixedAreaLength(const TableDef& table) {
    std::size_t n = 0;
    for (const ColumnDef& c : table.columns)
        if (c.isFixed() && c.type != ColumnType::Bool)
            n = std::max<std::size_t>(n, std::size_t{c.fixedOffset} + c.length);
    return n;
}

// The mask has one bit for each of maxColumns, rounded up to bytes. Variable columns add the end
// of data, one offset each and their count, two bytes apiece: with 10 columns, 3 of them variable,
// that is 2 + 2 + 6 + 2 = 12.
std::size_t trailerLength(const TableDef& table) {
    std::size_t mask = (std::size_t{table.maxColumns} + 7) / 8;
    return table.varColumns == 0 ? mask : mask + 2 + 2 * std::size_t{table.varColumns} + 2;
}

// Needs one entry in `columns` for each table column. Fixed columns count in full even when NULL,
// and NULL variable columns add nothing.
std::size_t rowLength(const TableDef& table, const ColumnImages& columns) {
    std::size_t n = 2 + fixedAreaLength(table) + trailerLength(table);
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDef& c = table.columns[i];
        if (!c.isFixed() && c.type != ColumnType::Bool && columns[i])
            n += columns[i]->bytes().size();
    }
    return n;
}

std::size_t minimumRowLength(const TableDef& table) {
    return 2 + fixedAreaLength(table) + trailerLength(table);
}

// Example: three columns, a 4-byte fixed one at offset 0, a boolean and a variable one holding 5
// bytes. The fixed area ends at 6, the data at 11, and the trailer takes 7 bytes, so the row has
// 18 with its mask in the last.
Bytes assembleRow(const TableDef& table, const ColumnImages& columns, std::size_t padTo) {
    if (columns.size() != table.columns.size())
        ErrorContext{}.withTable(table.name).fail(ErrorKind::Usage, "a row needs " + std::to_string(table.columns.size()) +
                                                                        " values, not " + std::to_string(columns.size()));
    // First the checks, the variable columns in their stored order and the
    // length, so that the row is laid out in one buffer of its final size.
    constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
    const std::size_t vars = table.varColumns;
    // Maps each variable slot to the position of its column, because the data is written in slot
    // order, which need not be the order of table.columns.
    std::vector<std::size_t> positionOf(vars, kNoColumn);
    std::size_t varBytes = 0;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDef& c = table.columns[i];
        // The number picks the column's mask bit, so one beyond maxColumns would be written
        // outside the mask.
        if (c.number >= table.maxColumns)
            columnPlace(table, c).damaged("the column has a number beyond the table's column count");
        if (c.type == ColumnType::Bool)
            continue;
        if (c.isFixed()) {
            if (columns[i] && columns[i]->bytes().size() != c.length)
                columnPlace(table, c).fail(ErrorKind::Usage,
                                           "the fixed column needs exactly " + std::to_string(c.length) + " bytes");
            continue;
        }
        if (c.varIndex >= vars)
            columnPlace(table, c).damaged("the column has a variable slot beyond the table's count");
        positionOf[c.varIndex] = i;
        if (columns[i])
            varBytes += columns[i]->bytes().size();
    }
    const std::size_t fixedEnd = 2 + fixedAreaLength(table);
    const std::size_t trailer = trailerLength(table);
    const std::size_t eod = fixedEnd + varBytes;
    // The zero fill matters: NULL fixed columns, the padding, and the mask bits of NULL columns
    // are left as they are here.
    Bytes row(std::max(padTo, eod + trailer), 0);
    const std::span<std::uint8_t> out(row);
    // The padding goes between the data and the trailer, which ends the row.
    const std::size_t trailerAt = row.size() - trailer;
    const std::size_t maskAt = vars == 0 ? trailerAt : trailerAt + 2 + 2 * vars + 2;

    wr::put16(out, 0, table.maxColumns);
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDef& c = table.columns[i];
        if (!columns[i])
            continue;
        // A set bit means not NULL; column number 10 is bit 2 of mask byte 1. For a boolean this
        // bit is the whole value.
        row[maskAt + c.number / 8] = static_cast<std::uint8_t>(row[maskAt + c.number / 8] | (1u << (c.number % 8)));
        if (c.isFixed() && c.type != ColumnType::Bool) {
            const std::span<const std::uint8_t> b = columns[i]->bytes();
            std::memcpy(row.data() + 2 + c.fixedOffset, b.data(), b.size());
        }
    }
    if (vars > 0) {
        std::size_t at = fixedEnd;
        // Each slot gets an offset, also a NULL or unused one, because a field's length is the
        // next offset less its own. With the fixed area ending at 6 and slots of 5 bytes, NULL and
        // 4 bytes, the offsets are 6, 11 and 11 and the data ends at 15.
        for (std::size_t k = 0; k < vars; ++k) {
            // Offsets are kept last variable column first, after the end of data.
            wr::put16(out, trailerAt + 2 + 2 * (vars - 1 - k), static_cast<std::uint32_t>(at));
            if (positionOf[k] != kNoColumn && columns[positionOf[k]]) {
                const std::span<const std::uint8_t> b = columns[positionOf[k]]->bytes();
                if (!b.empty())
                    std::memcpy(row.data() + at, b.data(), b.size());
                at += b.size();
            }
        }
        wr::put16(out, trailerAt, static_cast<std::uint32_t>(eod));
        wr::put16(out, trailerAt + 2 + 2 * vars, static_cast<std::uint32_t>(vars));
    }
    return row;
}

}  // namespace jet
