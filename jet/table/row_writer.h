// One table's rows changed on disk: an insert or an update is encoded,
// checked in full, collected page by page in a write batch and only then
// written (jet/pager/write_order.h says in which order, and why).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "jet/format/schema.h"
#include "jet/format/value.h"
#include "jet/base/error.h"
#include "jet/pager/write_order.h"

namespace jet {

class Pager;

using Row = std::vector<Value>;
using Changes = std::vector<std::pair<std::size_t, Value>>;

class RowWriter {
public:
    // `def` is kept in step with the counters written.
    RowWriter(Pager& pager, TableDef& def, const ErrorContext& where);

    // Null for auto-number columns: the engine assigns them, and refuses a
    // value given for one. Returns the new row's id.
    RowId insert(const Row& values);

    // The row keeps its id: rewritten in place when it fits its slot, else
    // moved with a pointer left in the slot.
    void update(RowId id, const Changes& changes, Commit commit = Commit::Now);

private:
    struct Encoded;
    Row withAutoNumbers(const Row& values, std::uint32_t& lastAuto) const;
    void checkValues(const Row& values) const;

    Pager& pager_;
    TableDef& def_;
    const ErrorContext& where_;
};

}  // namespace jet
