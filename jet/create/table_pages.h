// A new table's own pages: its definition, one usage-map page and an empty
// root leaf per index, all appended to the file through a write batch.
#pragma once

#include "jet/format/schema.h"

namespace jet {
class PageAllocator;
class WriteBatch;
}

namespace jet::create {

// Fills in the pages and map rows of a laid-out definition and puts every
// page into the batch. The usage-map page holds, in this order: owned pages,
// free pages, one map per index (listing its root), then an owned and a free
// map per memo or OLE column; all inline, as Access writes them for small tables.
TableDef writeTablePages(WriteBatch& batch, PageAllocator& allocator, TableDef def);

}  // namespace jet::create
