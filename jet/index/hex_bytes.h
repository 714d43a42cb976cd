// Key bytes as text for messages: "7F 4A 01 00".
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace jet::index {

std::string hexBytes(std::span<const std::uint8_t> bytes);

}  // namespace jet::index
