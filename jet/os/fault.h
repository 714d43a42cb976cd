// Every page write the engine makes passes here, and every write of the
// journal and every flush of either file, so that tests can make the k-th one
// fail (as a full disk or a lost device would) or vanish (as a crash before
// the cache reached the disk would), and sweep every k. A plan may also end
// the process there, as a crash would, after taking back what was not
// flushed, as a power loss would (losePower).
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

// Power loss, for the tests that cut a run off: from keepUnflushed() on, each
// write remembers what it replaced until its file is next flushed through
// the plan (the write-back thread's flushes are not counted on), and
// losePowerAndExit() puts those bytes back, newest first, then ends the
// process at once with `status`.
void keepUnflushed();
[[noreturn]] void losePowerAndExit(int status);
// Called before a write of `size` bytes at `offset` to the file at `path`
// (nothing happens unless keepUnflushed() was called), and after a flush of it.
void beforeWrite(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t size);
void afterFlush(const std::filesystem::path& path);

// Writes through the plan: Fail throws Error(Io) naming the file.
void writeThroughFaults(FileHandle& file, std::uint64_t offset, std::span<const std::uint8_t> bytes);
// `parts` one after the other from `offset` on, each a write of its own to
// the plan, in one call of the system where the plan allows: the parts before
// one that fails are written, those after it are not.
void writeThroughFaults(FileHandle& file, std::uint64_t offset, std::span<const std::span<const std::uint8_t>> parts);

}  // namespace jet::os
