// Rows of a table in the order the file holds them: the owned-pages map's
// pages in ascending order, each page's rows in slot order. A page at a time.
#pragma once

#include <cstdint>
#include <optional>

#include "jet/format/data_page.h"
#include "jet/format/schema.h"
#include "jet/format/usage_map.h"
#include "jet/base/error.h"

namespace jet {

class Pager;

class RowCursor {
public:
    RowCursor(Pager& pager, const TableDef& def, const ErrorContext& where);

    // The next live row's header slot (moved-row targets are skipped: they
    // are reported at their header slot); false at the end.
    bool next(RowId& id);
    // The row next() returned last, where it stands on its page (for a moved
    // row: its pointer); only valid until the next call of next().
    RowAt at() const;
    // Moves on to the next page, past the rows left on this one, and returns
    // it (checked as next() checks it, its slots not yet); null at the end.
    // Valid until the next call of either.
    const DataPage* nextPage();

private:
    Pager* pager_;
    const TableDef* def_;
    const ErrorContext* where_;
    UsageMap owned_;
    std::optional<DataPage> page_;
    std::uint32_t nextPage_ = 0;
    std::uint16_t nextRow_ = 0;
    RowSlot slot_{};  // of the row returned last
};

// The bytes of the row whose header slot is `id`, overflow pointers followed.
// Throws Error(NotFound) when `id` is not a live row of the table.
RowAt resolveRow(Pager& pager, const TableDef& def, RowId id, const ErrorContext& where);

}  // namespace jet
