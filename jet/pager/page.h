// A page as the engine sees it: 4096 decoded bytes, shared and immutable once read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "jet/layout/page.h"

namespace jet {

using PageBytes = std::array<std::uint8_t, kPageSize>;
using PageRef = std::shared_ptr<const PageBytes>;

// Little-endian fields; callers keep offsets inside the buffer they pass.
inline std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t le24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint32_t le32(const std::uint8_t* p) {
    return le24(p) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t le64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

}  // namespace jet
