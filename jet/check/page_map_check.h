// The page maps against the pages they name. A table's maps may name only
// pages of the file, none of their own, and each only pages of its kind: the
// free-space map data pages the table owns, the long-value maps long-value
// pages. The global page map may call no page free that is in use: the next
// writer (Access among them) would hand it out again and overwrite it.
#pragma once

#include "jet/check/checker.h"

namespace jet::check {

// Adds a problem for each such page. In use: a table's definition pages, the
// rows and bitmap pages of its maps and every page its maps list (rows, free
// space, indexes, long values), and the global map's own pages. What the
// table's check reads already (its owned-pages and index maps, through its
// rows and trees) is not reported again, nor tables whose definition cannot
// be read.
void checkPageMap(Pager& pager, const Catalog& catalog, const ErrorContext& where, CheckResult& result);

}  // namespace jet::check
