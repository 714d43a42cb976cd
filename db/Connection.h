// Query helpers: the connection text for a path, opening and closing a
// recordset on a SQL text, an existence query and a null-safe field read.
// Each call makes its own connection; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/recordset.h"
#include "platform/variant.h"

namespace db {

// A recordset owned by the caller, created closed, opened in place.
using RecordsetHandle = std::shared_ptr<platform::Recordset>;

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" followed by the path as given.
std::string JetConnectionString(const std::string& path);

// Opens `recordset` on `sql` over a new connection to `path`: read-only (and
// then detached at once, readable without a connection) or updatable (attached
// until CloseRecordset). True when the recordset is open afterwards. The error
// number and description of the attempt are always written: 0 and empty when
// nothing failed.
bool OpenRecordset(const std::string& path, const std::string& sql, RecordsetHandle& recordset,
                   std::string& errorDescription, std::int32_t& errorNumber, bool readOnly);

// Closes the recordset if open, detaches it and empties the handle. Does
// nothing for an empty handle; reports nothing.
void CloseRecordset(RecordsetHandle& recordset);

// True when the query returns at least one row. A query that fails to open is
// shown once with ReportError(description, headline, "") and gives false;
// `failed` is true exactly when that open failed with a non-zero error number.
bool RecordExists(const std::string& path, const std::string& sql, const std::string& headline, bool& failed);

// The field's value with null replaced by a value of the field's type group:
// text → `defaultValue` when that is a text, else the empty text; date → now;
// boolean → false; anything else → the 16-bit integer 0. A text-group value is
// returned as text, without leading and trailing blanks when `trim` is set.
platform::Variant GetFieldValue(platform::Field& field, const platform::Variant& defaultValue, bool trim);

// Whether GetFieldValue(field, empty text, true) gives the empty text, learnt
// without building the value: a loop tests a field of every row.
bool IsBlankText(platform::Field& field);

}  // namespace db
