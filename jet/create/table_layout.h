// From a table design to the definition Jet stores: column numbers, variable
// slots, fixed offsets, flags, index definitions; and the definition's bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/create/create.h"
#include "jet/format/schema.h"
#include "jet/format/value.h"
#include "jet/pager/page.h"

namespace jet::create {

// Checks the design (names, sizes, types, index columns) and lays it out.
// Text and memo columns take the database's sort order. Pages and map rows
// are left for the caller to fill in.
TableDef layoutTable(const TableSpec& spec, std::uint16_t sortOrder, std::uint8_t sortVersion);

// The joined definition bytes (first page header included, `FF FF` last).
Bytes encodeTableDef(const TableDef& def);

// The definition cut into TDEF pages: the first page whole, then 4,088 bytes
// per continuation page, chained in the order given.
std::vector<PageBytes> tdefPageImages(const Bytes& joined, const std::vector<std::uint32_t>& pages);
std::size_t tdefPagesNeeded(std::size_t joinedLength);

}  // namespace jet::create
