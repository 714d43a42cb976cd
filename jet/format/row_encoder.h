// Values into the bytes Jet 4 stores: checks first, then one row laid out as
// the format has it (column count, fixed area, variable data, trailer, mask).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "jet/format/schema.h"
#include "jet/format/value.h"
#include "jet/layout/data_page.h"
#include "jet/layout/long_value.h"

namespace jet {


// Throws Error naming the table and the column when `value` cannot be stored
// in `column` exactly: Usage for a value of the wrong type, Constraint for one
// too long or out of range, Unsupported for text the format cannot hold (a
// leading U+FEFF would read back as the compression marker).
void checkValue(const TableDef& table, const ColumnDef& column, const Value& value);

// Text and memo bytes: `FF FE` and one byte per character when the column
// allows compression and every character is U+0001..U+00FF (more than two of
// them, at most `maxCompressed`), otherwise plain UTF-16LE. Never a mode switch.
Bytes encodeText(std::u16string_view text, bool compressionAllowed, std::size_t maxCompressed = 0xFFFF);
// The same bytes appended to `out`, whose storage an update reuses row after row.
void appendText(Bytes& out, std::u16string_view text, bool compressionAllowed, std::size_t maxCompressed = 0xFFFF);

// The stored bytes of a non-null value of a column that is neither boolean
// nor a long value (memo, OLE).
Bytes encodeValue(const ColumnDef& column, const Value& value);
void appendValue(Bytes& out, const ColumnDef& column, const Value& value);

// The content a memo or OLE value stores as its long value.
Bytes longValueContent(const ColumnDef& column, const Value& value);

// One column's bytes in a row: its own, or a view of the field a stored row
// already holds (an update keeps the columns it leaves alone as they are;
// the stored row must outlive the image).
class ColumnImage {
public:
    ColumnImage(Bytes bytes) : owned_(std::move(bytes)) {}
    static ColumnImage kept(std::span<const std::uint8_t> stored) {
        ColumnImage image{Bytes{}};
        image.kept_ = stored;
        image.isKept_ = true;
        return image;
    }
    std::span<const std::uint8_t> bytes() const { return isKept_ ? kept_ : std::span<const std::uint8_t>(owned_); }

private:
    Bytes owned_;
    std::span<const std::uint8_t> kept_;
    bool isKept_ = false;
};

// What each column (by position in TableDef::columns) puts into the row:
// nothing for NULL; for a long-value column its 12-byte field (and inline
// data); for a boolean any engaged value means true.
using ColumnImages = std::vector<std::optional<ColumnImage>>;

// Where the parts of an assembled row lie: the fixed area follows the column
// count and ends at 2 + fixedAreaLength; the trailer (end of data, variable
// offsets, their count, the null mask) ends the row.
std::size_t fixedAreaLength(const TableDef& table);
std::size_t trailerLength(const TableDef& table);

// The length assembleRow would give.
std::size_t rowLength(const TableDef& table, const ColumnImages& columns);

// One row. `padTo` > the natural length keeps a rewritten row at its slot's
// extent: the padding goes before the trailer, which stays at the end.
Bytes assembleRow(const TableDef& table, const ColumnImages& columns, std::size_t padTo = 0);

// Size of the smallest row the table can have (every column NULL).
std::size_t minimumRowLength(const TableDef& table);

}  // namespace jet
