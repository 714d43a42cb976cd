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

// Script layout: byte 0 picks the seed (its low seven bits, modulo their
// count) and, by its high bit, whether a journal lies beside the copy (for the
// the reader's and the install's fuzzers); then records of four bytes,
// a 24-bit big-endian file offset (modulo the file's length) and the byte to
// put there. A shorter tail is ignored.
struct DamageScript {
    std::size_t seed = 0;
    bool journal = false;
    std::vector<std::pair<std::size_t, std::uint8_t>> edits;
};
DamageScript ParseDamageScript(std::span<const std::uint8_t> script);

// A seed's bytes, read from `fixtures` once and kept.
const std::vector<std::uint8_t>& SeedBytes(const std::filesystem::path& fixtures, std::size_t seed);

// The seed's bytes and, where the script asks for one, the journal of an
// interrupted change that changed nothing (InterruptedJournal), each with the
// edits that reach it: offsets run on from the file's end into the journal.
struct DamagedFiles {
    std::vector<std::uint8_t> database;
    bool journalBeside = false;
    std::vector<std::uint8_t> journal;
};
DamagedFiles ApplyDamageScript(const std::filesystem::path& fixtures, std::span<const std::uint8_t> script);

// The journal of the database at `database`: beside it, under its name.
std::filesystem::path JournalBeside(const std::filesystem::path& database);
// Writes the database at `database` and its journal beside it, when there is
// one (removing any journal there else).
void LayDamagedFiles(const std::filesystem::path& database, const DamagedFiles& files);

// A file's bytes, none when it is not there; a file written with `bytes`.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

}  // namespace hardness
