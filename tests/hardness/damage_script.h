// A damaged database described by a few bytes: which fixture, and which of
// its bytes to overwrite. The fuzzer mutates these scripts rather than whole
// files (small inputs, mutations spent on the file's bytes that matter), and
// each finding is kept as its script in tests/hardness/regress/, so that no
// copy of a fixture enters the repository.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace hardness {

// The fixtures a script may start from, by number (under ../shared/fixtures).
// Append only: the number is part of every kept script.
const std::vector<std::string>& DamageSeeds();

// Script layout: byte 0 picks the seed (modulo their count); then records of
// four bytes, a 24-bit big-endian file offset (modulo the file's length) and
// the byte to put there. A shorter tail is ignored.
struct DamageScript {
    std::size_t seed = 0;
    std::vector<std::pair<std::size_t, std::uint8_t>> edits;
};
DamageScript ParseDamageScript(std::span<const std::uint8_t> script);

// A seed's bytes, read from `fixtures` once and kept.
const std::vector<std::uint8_t>& SeedBytes(const std::filesystem::path& fixtures, std::size_t seed);

// The seed's bytes with the script applied.
std::vector<std::uint8_t> ApplyDamageScript(const std::filesystem::path& fixtures, std::span<const std::uint8_t> script);

}  // namespace hardness
