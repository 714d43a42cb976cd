#include "jet/index/pager_fetch.h"

#include <memory>

#include "jet/pager/pager.h"

namespace jet::index {

PageFetch pagerFetch(Pager& pager, std::uint64_t* counter) {
    // The last page stays alive in the function object until the next call.
    auto held = std::make_shared<PageRef>();
    return [&pager, counter, held](std::uint32_t n) {
        *held = pager.page(n);
        if (counter) ++*counter;
        return std::span<const std::uint8_t>(**held);
    };
}

}  // namespace jet::index
