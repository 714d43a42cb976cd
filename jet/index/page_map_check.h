// The global page map against what the tables use: a page in use that the
// map calls free would be handed out again by the next writer (Access among
// them), which would overwrite what it holds.
#pragma once

#include "jet/index/checker.h"

namespace jet::index {

// Adds a problem for each such page: the table's definition pages, its map
// rows and every page its maps list (rows, free space, indexes, long values),
// and the global map's own pages. Tables whose definition cannot be read are
// passed over (checkTable reports them).
void checkPageMap(Pager& pager, const Catalog& catalog, const Where& where, CheckResult& result);

}  // namespace jet::index
