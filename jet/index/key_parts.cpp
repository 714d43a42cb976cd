/*
 * Walks a stored key from its first byte, using each index column's type and direction to find
 * where its part ends and the next begins. splitKey reads the flag and valueLength measures what
 * follows, by fixed width, terminator or segment markers. The sizes and markers mirror those
 * appendColumnPart writes, so a change to the encoding has to be made here as well.
 */
#include "jet/index/key_parts.h"

#include <algorithm>

#include "jet/index/key_encoding.h"

namespace jet::index {
namespace {

// Sizes are those in the key, not in the row: a Guid's 16 bytes become two 9-byte segments, and a
// Numeric is a sign byte plus 16 of magnitude. Zero means the length must be found from the bytes
// or the type has no rule.
std::size_t fixedValueSize(ColumnType type) {
    switch (type) {
        case ColumnType::Bool:
        case ColumnType::Byte: return 1;
        case ColumnType::Int: return 2;
        case ColumnType::Long:
        case ColumnType::Single: return 4;
        case ColumnType::Currency:
        case ColumnType::Double:
        case ColumnType::DateTime: return 8;
        case ColumnType::Guid: return 18;
        case ColumnType::Numeric: return 17;
        default: return 0;
    }
}

// Length of the value bytes at `at`, or nothing if they run past the end.
std::optional<std::size_t> valueLength(const Bytes& key, std::size_t at, ColumnType type, bool ascending) {
    if (const std::size_t fixed = fixedValueSize(type)) {
        if (at + fixed > key.size()) return std::nullopt;
        return fixed;
    }
    if (type == ColumnType::Text || type == ColumnType::Memo) {
        // Ascending ends at the first 00; descending is the inverted form
        // (ending FF) followed by 00.
        const std::uint8_t end = ascending ? 0x00 : 0xFF;
        auto it = std::find(key.begin() + static_cast<std::ptrdiff_t>(at), key.end(), end);
        if (it == key.end()) return std::nullopt;
        std::size_t length = static_cast<std::size_t>(it - key.begin()) - at + 1;
        if (!ascending) {
            if (at + length >= key.size() || key[at + length] != 0x00) return std::nullopt;
            ++length;
        }
        return length;
    }
    if (type == ColumnType::Binary) {
        // Segments of 8 bytes and a marker; 09 says another segment follows.
        std::size_t length = 0;
        while (at + length + 9 <= key.size()) {
            length += 9;
            // The length byte itself is not checked: whatever is not 09 ends the value.
            if (key[at + length - 1] != 0x09) return length;
        }
        // An empty value leaves no bytes, so it is accepted only where the key ends right after
        // the flag.
        return length == 0 && at == key.size() ? std::optional<std::size_t>(0) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<KeyPart>> splitKey(const Bytes& key, const TableDef& table, const RealIndexDef& index) {
    std::vector<KeyPart> parts;
    std::size_t at = 0;
    for (const IndexColumn& ic : index.columns) {
        const ColumnDef& column = table.columns[columnPosition(table, ic.columnNumber)];
        if (at >= key.size()) return std::nullopt;
        const std::uint8_t flag = key[at];
        KeyPart part{at, 1, false};
        // Bool is excluded because its nulls are encoded as false, with an ordinary flag.
        if (flag == (ic.ascending ? 0x00 : 0xFF) && column.type != ColumnType::Bool) {
            part.null = true;
        } else if (flag == (ic.ascending ? 0x7F : 0x80)) {
            const std::optional<std::size_t> length = valueLength(key, at + 1, column.type, ic.ascending);
            if (!length) return std::nullopt;
            part.length += *length;
        } else {
            return std::nullopt;
        }
        parts.push_back(part);
        at += part.length;
    }
    // Bytes left over after the last column also make the key invalid.
    if (at != key.size()) return std::nullopt;
    return parts;
}

}  // namespace jet::index
