// Table definitions (TDEF pages): columns, indexes and long-value maps,
// joined over continuation pages and checked as they are decoded.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/format/schema.h"
#include "jet/base/error.h"

namespace jet {

class Pager;

// The joined definition bytes: the whole first page, then bytes 8.. of each
// continuation, exactly as long as the stored length says.
struct TdefBytes {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> pages;
};
TdefBytes readTdefBytes(Pager& pager, std::uint32_t firstPage, const ErrorContext& where);

// Decodes and checks a table definition; `name` and `system` are left as
// the caller sets them.
TableDef parseTableDef(const TdefBytes& tdef, const Pager& pager, const ErrorContext& where);

TableDef readTableDef(Pager& pager, std::uint32_t firstPage, const ErrorContext& where);

// Bytes a fixed-size type occupies; 0 for variable-size types and Bool.
std::uint16_t fixedSizeOf(ColumnType type);
bool isKnownType(std::uint8_t code);
const char* typeName(ColumnType type);

}  // namespace jet
