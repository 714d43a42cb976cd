// Counts the pages a table operation fetched into the table's figure, on
// every way out of the operation.
#pragma once

#include <cstdint>

#include "jet/pager/pager.h"
#include "jet/table/table.h"

namespace jet {

class PageMeter {
public:
    PageMeter(Pager& pager, Table& table) : pager_(pager), table_(table), start_(pager.fetches()) {}
    ~PageMeter() { table_.countPages(pager_.fetches() - start_); }
    PageMeter(const PageMeter&) = delete;
    PageMeter& operator=(const PageMeter&) = delete;

private:
    Pager& pager_;
    Table& table_;
    std::uint64_t start_;
};

}  // namespace jet
