// The four system tables every Jet 4 database holds, laid out as Jet lays
// them out (columns, flags, indexes taken from Jet-made empty databases).
#pragma once

#include <vector>

#include "jet/format/schema.h"

namespace jet::create {

// MSysObjects first: it must get page 2, where readers look for it.
std::vector<TableDef> systemTableLayouts(std::uint16_t sortOrder, std::uint8_t sortVersion);

}  // namespace jet::create
