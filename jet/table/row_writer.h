// One table's rows changed on disk: an insert or an update is encoded,
// checked in full, collected page by page in a write batch and only then
// written (jet/pager/write_order.h says in which order, and why).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "jet/format/row_encoder.h"
#include "jet/format/row_splice.h"
#include "jet/format/schema.h"
#include "jet/format/value.h"
#include "jet/base/error.h"
#include "jet/pager/write_order.h"

namespace jet {

class PageAllocator;
class Pager;
class RowView;
class WriteBatch;

using Row = std::vector<Value>;
using Changes = std::vector<std::pair<std::size_t, Value>>;

class RowWriter {
public:
    // `def` is kept in step with the counters written. `reuse` holds the
    // buffers an update reuses from one row to the next (a table keeps one).
    RowWriter(Pager& pager, TableDef& def, const ErrorContext& where);
    RowWriter(Pager& pager, TableDef& def, const ErrorContext& where, RowSplice& reuse);

    // Null for auto-number columns: the engine assigns them, and refuses a
    // value given for one. Returns the new row's id.
    RowId insert(const Row& values);

    // The row keeps its id: rewritten in place when it fits its slot, else
    // moved with a pointer left in the slot.
    // The new row is the stored row with the changed columns spliced in,
    // where the stored row is laid out as a whole rebuild lays it out; else
    // it is rebuilt from all its columns. Both give the same bytes.
    void update(RowId id, const Changes& changes, Commit commit = Commit::Now);

    // Every update rebuilds its row whole: the reference that splicing must
    // match byte for byte (tests compare the two).
    void rebuildWholeRows() { rebuildOnly_ = true; }
    // Updates of this writer whose row was spliced.
    std::size_t splicedRows() const { return spliced_; }

private:
    Row withAutoNumbers(const Row& values, std::uint32_t& lastAuto) const;
    void checkValues(const Row& values) const;
    bool spliceChanges(WriteBatch& batch, PageAllocator& allocator, const Changes& changes);
    ColumnImages rebuildImages(WriteBatch& batch, PageAllocator& allocator, const RowView& view,
                               const Changes& changes) const;

    Pager& pager_;
    TableDef& def_;
    const ErrorContext& where_;
    RowSplice ownSplice_;
    RowSplice& splice_;
    bool rebuildOnly_ = false;
    std::size_t spliced_ = 0;
};

}  // namespace jet
