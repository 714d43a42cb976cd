/*
 * Writes each byte as two upper-case digits, high half first, with single spaces between; no bytes
 * give an empty string.
 */
#include "jet/index/hex_bytes.h"

namespace jet::index {

std::string hexBytes(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (std::uint8_t b : bytes) {
        if (!s.empty()) s += ' ';
        s += kDigits[b >> 4];
        s += kDigits[b & 0x0F];
    }
    return s;
}

}  // namespace jet::index
