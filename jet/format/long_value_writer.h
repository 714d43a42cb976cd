// New memo and OLE values: the 12-byte field that goes into the row and,
// unless the value is stored inline, long-value rows of its own on the
// column's LVAL pages. A copied row therefore never shares another row's
// long values: every value stored is stored anew.
#pragma once

#include <cstddef>

#include "jet/format/row_placer.h"
#include "jet/format/schema.h"
#include "jet/format/value.h"
#include "jet/layout/long_value.h"

namespace jet {

// Access refuses inline values over 64 bytes and single long-value rows over 4,076.

// The field of a value kept inside the row.
Bytes inlineLongValueField(const Bytes& content);

class LongValueWriter {
public:
    // `maps`: the column's owned and free LVAL maps (TableDef::longValueMaps);
    // `column` names the table and column in errors.
    LongValueWriter(WriteBatch& batch, PageAllocator& allocator, const LongValueMaps& maps, ErrorContext column);

    // Writes the value as one long-value row (≤ 4,076 bytes) or as a chain
    // and returns the field. The rows go out before anything refers to them.
    Bytes store(const Bytes& content);

private:
    RowPlacer placer_;
};

}  // namespace jet
