// The local date and time, as Jet stores dates.
#pragma once

#include "jet/base/date_time.h"

namespace jet::os {

// Now, in local time, as days since 1899-12-30 00:00 (whole seconds).
DateTime localNow();

}  // namespace jet::os
