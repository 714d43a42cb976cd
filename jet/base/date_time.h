// A date and time as Jet stores it.
#pragma once

#include <compare>

namespace jet {

// Days since 1899-12-30 00:00 as the file stores them (OLE Automation date).
struct DateTime {
    double days = 0;
    auto operator<=>(const DateTime&) const = default;
};

}  // namespace jet
