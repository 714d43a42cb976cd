// RC4, the stream cipher Jet uses for the header mask and for encoded pages.
#pragma once

#include <cstdint>
#include <span>

namespace jet {

// XORs `data` with the RC4 key stream of `key`; applying it twice restores the bytes.
void rc4Apply(std::span<const std::uint8_t> key, std::span<std::uint8_t> data);

}  // namespace jet
