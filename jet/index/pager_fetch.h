// Index pages read through the pager, counted for the caller.
#pragma once

#include <cstdint>
#include <functional>

#include "jet/index/btree.h"

namespace jet {
class Pager;
}

namespace jet::index {

// Every page handed out adds one to *counter (when given).
PageFetch pagerFetch(Pager& pager, std::uint64_t* counter = nullptr);

}  // namespace jet::index
