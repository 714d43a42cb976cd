// Every page write the engine makes passes here, and every write of the
// journal and every flush of either file, so that tests can make the k-th one
// fail (as a full disk or a lost device would) or vanish (as a crash before
// the cache reached the disk would), and sweep every k. A plan may also end
// the process there, as a crash would, or as a power loss would after
// deciding what of the unflushed writes reached the disk (losePowerAndExit).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "jet/os/file.h"
#include "jet/os/file_error.h"

namespace jet::os {

enum class WriteFate { Write, Fail, Drop };

// Decides each write by its number since the plan was set (1 = the first).
using WritePlan = std::function<WriteFate(std::uint64_t writeNumber, std::uint64_t offset)>;

// Installs a plan for this process until the returned guard goes away. Only
// tests install plans; without one every write is made.
class FaultScope {
public:
    explicit FaultScope(WritePlan plan);
    ~FaultScope();
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;
    // Writes seen since the plan was set (made, failed or dropped).
    std::uint64_t writesSeen() const;
};

// The k-th write fails; after a failure every later write fails too, as on a
// device that went away.
WritePlan failFrom(std::uint64_t k);
// Only the k-th write is lost; the others are made.
WritePlan dropOnly(std::uint64_t k);

// A write of the journal or a flush of either file: one event of the plan,
// numbered with the page writes. False when the plan drops it (the caller
// then does not make it); Fail throws Error(Io) "... '<file>': <doing>: the
// device refused ...".
enum class FaultOperation { Write, Flush };
bool passThroughFaults(FaultOperation operation, FileRole role, const std::string& doing, const std::filesystem::path& shownAs,
                       std::uint64_t offset);

// Power loss, for the tests that cut a run off, as the world does it: from
// keepUnflushed() on, every write, truncation, and name made or removed in a
// folder is remembered until a flush makes it durable (a file's flush covers
// what was written to it before the flush began, the write-back thread's
// flushes included; a folder's flush covers its names). losePowerAndExit()
// then decides, from `seed`, each one not yet durable: per file, each write
// since its last flush kept, dropped or torn at a 512-byte boundary of the
// file (some of its sectors reach the disk, the others not), each truncation
// kept or dropped; each name made or removed since its folder's flush kept or
// lost (a journal removed may come back with what it durably held). It puts
// the files so, then ends the process at once with `status`.
// `survival` may settle the fate of every write of some files instead
// (a test's extreme case: all of the journal's kept, all of the database's lost).
enum class Survival { Random, Kept, Lost };
using SurvivalPlan = std::function<Survival(const std::filesystem::path&)>;
void keepUnflushed();
[[noreturn]] void losePowerAndExit(int status, std::uint64_t seed, const SurvivalPlan& survival = {});
inline constexpr std::uint64_t kSectorSize = 512;
// Called before a write of `parts` from `offset` on to the file at `path`
// (nothing happens unless keepUnflushed() was called); before a truncation;
// before a flush (its mark), and after it with the mark.
void beforeWrite(const std::filesystem::path& path, std::uint64_t offset,
                 std::span<const std::span<const std::uint8_t>> parts);
void beforeTruncate(const std::filesystem::path& path, std::uint64_t size);
std::uint64_t flushMark();
void afterFlush(const std::filesystem::path& path, std::uint64_t mark);
// A file about to be made anew (a name made, or an old one cut to nothing) or
// removed in its folder, and the folder flushed (covering the names changed
// before `mark`).
void beforeCreate(const std::filesystem::path& path);  // made anew, empty
void beforeRemove(const std::filesystem::path& path);
void afterFolderFlush(const std::filesystem::path& folder, std::uint64_t mark);

// Writes through the plan: Fail throws Error(Io) naming the file.
void writeThroughFaults(FileHandle& file, std::uint64_t offset, std::span<const std::uint8_t> bytes);
// `parts` one after the other from `offset` on, each a write of its own to
// the plan, in one call of the system where the plan allows: the parts before
// one that fails are written, those after it are not.
void writeThroughFaults(FileHandle& file, std::uint64_t offset, std::span<const std::span<const std::uint8_t>> parts);

}  // namespace jet::os
