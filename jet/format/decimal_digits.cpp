/*
 * Turns the magnitude of a Decimal into text by taking off its lowest digit pass after pass,
 * reading just the high and low words.
 */
#include "jet/format/decimal_digits.h"

#include <algorithm>
#include <cstdint>

namespace jet {

// Repeated division by 10 over four 32-bit limbs, most significant first.
std::string decimalDigits(const Decimal& value) {
    std::uint32_t limbs[4] = {static_cast<std::uint32_t>(value.high >> 32), static_cast<std::uint32_t>(value.high),
                              static_cast<std::uint32_t>(value.low >> 32), static_cast<std::uint32_t>(value.low)};
    std::string digits;
    bool zero = false;
    // The first pass always runs, so a zero value still yields one digit, "0".
    while (!zero) {
        std::uint64_t remainder = 0;
        zero = true;
        for (std::uint32_t& limb : limbs) {
            // The remainder is at most 9, so the quotient always fits back into 32 bits.
            const std::uint64_t current = (remainder << 32) | limb;
            limb = static_cast<std::uint32_t>(current / 10);
            remainder = current % 10;
            zero = zero && limb == 0;
        }
        digits.push_back(static_cast<char>('0' + remainder));
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

}  // namespace jet
