// Text keys in the General (legacy) sort order: the bytes an index entry holds
// for a text or memo value, and the equality that follows from them.
#pragma once

#include <string>
#include <string_view>

#include "jet/format/schema.h"
#include "jet/format/value.h"

namespace jet::index {

// True when keys of this column's sort order can be built exactly
// (sort 1033, version 0: "General (legacy)").
bool isGeneralLegacy(const ColumnDef& column);

// The value bytes of a text key part (without the flag byte), ascending
// form, ending in 00. Throws Error(Unsupported) naming the unit (U+XXXX),
// the column and the table when a unit's code has not been verified.
Bytes textSortBytes(std::u16string_view text, const ColumnDef& column, std::string_view table);

// Jet's `=` on text: equal exactly when the General (legacy) keys are equal,
// so letter case, trailing blanks and ignorable characters do not count while
// accents and hyphens do (a seek and a scan find the same rows). The whole
// value counts (no 255-unit cut). Units without a verified sort code compare
// as themselves, so the answer never rests on a guess.
bool textEquals(std::u16string_view a, std::u16string_view b, const ColumnDef& column);

}  // namespace jet::index
