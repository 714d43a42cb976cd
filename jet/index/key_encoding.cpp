/*
 * Turns typed column values into bytes whose plain unsigned comparison gives the index order.
 * encodeRowKey and encodeKeyValues walk the index's columns in order and hand each value to
 * appendColumnPart, which writes a flag byte and leaves the rest to appendValue, where the column
 * type picks an encoder. The encoders append to one shared buffer, so those that patch or invert
 * bytes first note where their own begin. compareKeys and compareEntries then order the results
 * without knowing any column type.
 */
#include "jet/index/key_encoding.h"

#include <algorithm>
#include <bit>
#include <string>

#include "jet/base/error.h"
#include "jet/index/text_key.h"

namespace jet::index {
namespace {

// Ascending, the null flag 00 lies below 7F, so nulls come first; descending, FF lies above 80, so
// they come last. splitKey tests the same four values as literals, so both places must change
// together.
constexpr std::uint8_t kAscendingFlag = 0x7F;
constexpr std::uint8_t kDescendingFlag = 0x80;
constexpr std::uint8_t kAscendingNull = 0x00;
constexpr std::uint8_t kDescendingNull = 0xFF;

ErrorContext where(const ColumnDef& column, std::string_view table) {
    return ErrorContext{}.withTable(std::string(table)).withColumn(column.name);
}

// The reference returned points into value and lives no longer than it does. Nothing is returned
// after fail, so this relies on fail throwing.
template <class T>
const T& expect(const Value& value, const ColumnDef& column, std::string_view table) {
    if (const T* v = std::get_if<T>(&value)) return *v;
    where(column, table).fail(ErrorKind::Usage, "the key value has the wrong type");
}

void invert(Bytes& bytes, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
}

void appendBigEndian(Bytes& out, std::uint64_t value, int size) {
    // shift must be signed: the loop ends when it drops from 0 to -8, which an unsigned type would
    // wrap to a huge value.
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

// Two's complement, big-endian, top bit flipped so that negatives sort first.
void appendSigned(Bytes& out, std::int64_t value, int size) {
    const std::size_t start = out.size();
    appendBigEndian(out, static_cast<std::uint64_t>(value), size);
    // With two bytes, -1 goes from FF FF to 7F FF, 0 becomes 80 00 and 1 becomes 80 01.
    out[start] ^= 0x80;
}

// IEEE bits, big-endian: positives get the top bit flipped, negatives are
// inverted, so that the bytes sort as the numbers do.
void appendFloating(Bytes& out, std::uint64_t bits, int size) {
    const std::size_t start = out.size();
    appendBigEndian(out, bits, size);
    // Negatives need the full inversion because their raw bits grow as the number falls: as
    // floats, -2 (C0 00 00 00) becomes 3F FF FF FF and -1 (BF 80 00 00) becomes 40 7F FF FF, while
    // 1 (3F 80 00 00) becomes BF 80 00 00.
    if (out[start] & 0x80)
        invert(out, start);
    else
        out[start] ^= 0x80;
}

// 8-byte segments, each but the last followed by 09; the last padded and
// followed by its length. Descending inverts the data (and the last length)
// but keeps the 09 markers.
void appendBinary(Bytes& out, const std::uint8_t* data, std::size_t size, bool ascending) {
    // Ten bytes ascending take 18: eight of data, 09, two of data, six zeros, 02. Exactly eight
    // bytes take one segment ending in 08, and an empty value adds nothing.
    for (std::size_t pos = 0; pos < size; pos += 8) {
        const std::size_t n = std::min<std::size_t>(8, size - pos);
        const std::size_t start = out.size();
        out.insert(out.end(), data + pos, data + pos + n);
        out.insert(out.end(), 8 - n, 0x00);
        const bool last = pos + 8 >= size;
        out.push_back(last ? static_cast<std::uint8_t>(n) : 0x09);
        if (!ascending) {
            for (std::size_t i = start; i < start + 8; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
            // Lengths 1 to 8 become FE to F7, so an inverted length still cannot be taken for the
            // 09 marker.
            if (last) out.back() = static_cast<std::uint8_t>(~out.back());
        }
    }
}

void appendGuid(Bytes& out, const Guid& guid, bool ascending) {
    std::array<std::uint8_t, 16> printed = guid.bytes;  // groups 1-3 are stored little-endian
    // Puts the groups in printed order, so a stored 78 56 34 12 sorts as 12 34 56 78; the last
    // eight bytes stay as they are.
    std::reverse(printed.begin(), printed.begin() + 4);
    std::reverse(printed.begin() + 4, printed.begin() + 6);
    std::reverse(printed.begin() + 6, printed.begin() + 8);
    appendBinary(out, printed.data(), printed.size(), ascending);
}

// Sign byte and big-endian magnitude, inverted for negatives ascending and
// positives descending; then the first byte marks the sign (negatives first
// in both directions, as Jet 4 does).
void appendDecimal(Bytes& out, const Decimal& d, bool ascending) {
    const std::size_t start = out.size();
    out.push_back(d.negative ? 0x80 : 0x00);
    appendBigEndian(out, d.high, 8);
    appendBigEndian(out, d.low, 8);
    // Ascending, magnitudes 1 and 2 of negative values end in FE and FD, so -2 sorts before -1.
    // The sign byte is inverted too, which does not matter because the next line overwrites it.
    if (d.negative == ascending) invert(out, start);
    out[start] = d.negative ? 0x00 : 0xFF;
}

void appendText(Bytes& out, const std::u16string& text, const ColumnDef& column, bool ascending,
                std::string_view table) {
    const std::size_t start = out.size();
    const Bytes bytes = textSortBytes(text, column, table);
    out.insert(out.end(), bytes.begin(), bytes.end());
    // The sort bytes end in 00, which inversion turns into FF, and a plain 00 then closes the
    // part. Empty text is 01 00 ascending and FE FF 00 descending.
    if (!ascending) {
        invert(out, start);
        out.push_back(0x00);
    }
}

// Value bytes of the fixed-size numeric types, ascending.
void appendFixed(Bytes& out, const Value& value, const ColumnDef& column, std::string_view table) {
    switch (column.type) {
        case ColumnType::Byte: out.push_back(expect<std::uint8_t>(value, column, table)); return;
        case ColumnType::Int: appendSigned(out, expect<std::int16_t>(value, column, table), 2); return;
        case ColumnType::Long: appendSigned(out, expect<std::int32_t>(value, column, table), 4); return;
        case ColumnType::Currency: appendSigned(out, expect<Currency>(value, column, table).scaled, 8); return;
        case ColumnType::Single:
            appendFloating(out, std::bit_cast<std::uint32_t>(expect<float>(value, column, table)), 4);
            return;
        case ColumnType::Double:
            appendFloating(out, std::bit_cast<std::uint64_t>(expect<double>(value, column, table)), 8);
            return;
        case ColumnType::DateTime:
            appendFloating(out, std::bit_cast<std::uint64_t>(expect<DateTime>(value, column, table).days), 8);
            return;
        default: break;
    }
    where(column, table).fail(ErrorKind::Unsupported, "no index key rule covers the column's type");
}

void appendValue(Bytes& out, const Value& value, const ColumnDef& column, bool ascending, std::string_view table) {
    switch (column.type) {
        case ColumnType::Text:
        case ColumnType::Memo:
            appendText(out, expect<std::u16string>(value, column, table), column, ascending, table);
            return;
        case ColumnType::Binary: {
            const Bytes& b = expect<Bytes>(value, column, table);
            appendBinary(out, b.data(), b.size(), ascending);
            return;
        }
        case ColumnType::Guid: appendGuid(out, expect<Guid>(value, column, table), ascending); return;
        case ColumnType::Numeric: appendDecimal(out, expect<Decimal>(value, column, table), ascending); return;
        default: {
            const std::size_t start = out.size();
            appendFixed(out, value, column, table);
            if (!ascending) invert(out, start);
        }
    }
}

const ColumnDef& keyColumn(const TableDef& table, const IndexColumn& ic) {
    return table.columns[columnPosition(table, ic.columnNumber)];
}

}  // namespace

void appendColumnPart(Bytes& key, const Value& value, const ColumnDef& column, bool ascending,
                      std::string_view table) {
    if (column.type == ColumnType::Bool) {
        // Never null in a key: a missing bit reads as false. True is -1 and sorts first.
        const bool v = isNull(value) ? false : expect<bool>(value, column, table);
        key.push_back(ascending ? kAscendingFlag : kDescendingFlag);
        // Ascending, true gives 00 and false FF; descending, true gives FF and false 00.
        key.push_back(v == ascending ? 0x00 : 0xFF);
        return;
    }
    if (isNull(value)) {
        key.push_back(ascending ? kAscendingNull : kDescendingNull);
        return;
    }
    // The flag is written before the value's type is checked, so key holds an incomplete part if
    // appendValue throws.
    key.push_back(ascending ? kAscendingFlag : kDescendingFlag);
    appendValue(key, value, column, ascending, table);
}

std::size_t columnPosition(const TableDef& table, std::uint16_t columnNumber) {
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].number == columnNumber) return i;
    ErrorContext{}.withTable(table.name).damaged("an index names column number " + std::to_string(columnNumber) +
                                                 ", which the table does not have");
}

Bytes encodeRowKey(const TableDef& table, const RealIndexDef& index, const std::vector<Value>& row) {
    Bytes key;
    for (const IndexColumn& ic : index.columns) {
        const std::size_t pos = columnPosition(table, ic.columnNumber);
        // row may be shorter than table.columns as long as it reaches each column the index uses.
        if (pos >= row.size())
            where(table.columns[pos], table.name).fail(ErrorKind::Usage, "the row given lacks the column");
        appendColumnPart(key, row[pos], table.columns[pos], ic.ascending, table.name);
    }
    return key;
}

Bytes encodeKeyValues(const TableDef& table, const RealIndexDef& index, const std::vector<Value>& values) {
    if (values.size() > index.columns.size())
        ErrorContext{}.withTable(table.name).fail(ErrorKind::Usage, "more key values than an index has key columns");
    Bytes key;
    // Values pair with key columns by position, not by column number; no values at all give an
    // empty key.
    for (std::size_t i = 0; i < values.size(); ++i)
        appendColumnPart(key, values[i], keyColumn(table, index.columns[i]), index.columns[i].ascending, table.name);
    return key;
}

int compareKeys(const Bytes& a, const Bytes& b) {
    const auto r = std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int compareEntries(const Bytes& keyA, RowId rowA, const Bytes& keyB, RowId rowB) {
    // The row pointer decides only between equal keys, which keeps entries of different rows with
    // the same values in a definite order.
    if (int c = compareKeys(keyA, keyB)) return c;
    return rowA < rowB ? -1 : (rowB < rowA ? 1 : 0);
}

}  // namespace jet::index
