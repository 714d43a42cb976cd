/*
 * Steers writes and flushes through an installed plan, and separately logs what writes replaced so
 * that a power loss can be acted out. The plan with its counter and the log are process-wide, each
 * under its own mutex. A page write asks the plan about its parts, logs the old bytes, then writes
 * what the plan allows. A flush that was made clears its file's log entries, and
 * losePowerAndExit() undoes whatever entries remain.
 */
#include "jet/os/fault.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "jet/os/file_error.h"
#include "jet/os/system_file.h"

namespace jet::os {

namespace {

struct ActivePlan {
    std::mutex mutex;
    WritePlan plan;
    std::uint64_t seen = 0;
};

ActivePlan& active() {
    static ActivePlan a;
    return a;
}

// What a write replaced, while its file is not flushed.
struct Replaced {
    std::filesystem::path path;
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;  // the part of the range the file held
    std::uint64_t sizeBefore;
};

struct Unflushed {
    std::mutex mutex;
    bool keeping = false;
    std::vector<Replaced> writes;
};

Unflushed& unflushed() {
    static Unflushed u;
    return u;
}

}  // namespace

FaultScope::FaultScope(WritePlan plan) {
    std::lock_guard guard(active().mutex);
    active().plan = std::move(plan);
    // Numbering restarts with each plan, and a new plan replaces the current one; nested scopes do
    // not bring the outer one back.
    active().seen = 0;
}

FaultScope::~FaultScope() {
    std::lock_guard guard(active().mutex);
    active().plan = nullptr;
}

std::uint64_t FaultScope::writesSeen() const {
    std::lock_guard guard(active().mutex);
    return active().seen;
}

WritePlan failFrom(std::uint64_t k) {
    return [k](std::uint64_t n, std::uint64_t) { return n >= k ? WriteFate::Fail : WriteFate::Write; };
}

WritePlan dropOnly(std::uint64_t k) {
    return [k](std::uint64_t n, std::uint64_t) { return n == k ? WriteFate::Drop : WriteFate::Write; };
}

bool passThroughFaults(FaultOperation operation, FileRole role, const std::string& doing, const std::filesystem::path& shownAs,
                       std::uint64_t offset) {
    WriteFate fate = WriteFate::Write;
    {
        std::lock_guard guard(active().mutex);
        // The plan runs with the mutex held, so it must not call writesSeen(), which takes the
        // same one. losePowerAndExit() can be called from it, as that locks just the log. Without
        // a plan nothing is counted.
        if (active().plan)
            fate = active().plan(++active().seen, offset);
    }
    if (fate == WriteFate::Fail)
        failOnFile(ErrorKind::Io, role, shownAs,
                   doing + ": the device refused the " +
                       (operation == FaultOperation::Write ? "write at byte " + std::to_string(offset) : std::string("flush")));
    return fate == WriteFate::Write;
}

void keepUnflushed() {
    std::lock_guard guard(unflushed().mutex);
    unflushed().keeping = true;
}

void beforeWrite(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t size) {
    std::lock_guard guard(unflushed().mutex);
    if (!unflushed().keeping)
        return;
    Replaced replaced{path, offset, {}, 0};
    std::error_code ec;
    replaced.sizeBefore = std::filesystem::exists(path, ec) ? std::filesystem::file_size(path, ec) : 0;
    // Only bytes the file already held are kept: a write of 100 at offset 950 in a file of 1000
    // saves 50, and the size undoes the rest. A write wholly past the end saves none.
    if (offset < replaced.sizeBefore) {
        replaced.bytes.resize(static_cast<std::size_t>(std::min(size, replaced.sizeBefore - offset)));
        SystemFile::openExisting(path, path, false).read(offset, replaced.bytes, path);
    }
    unflushed().writes.push_back(std::move(replaced));
}

void afterFlush(const std::filesystem::path& path) {
    std::lock_guard guard(unflushed().mutex);
    // Paths are compared as given, so a flush must pass the same spelling as the writes did.
    std::erase_if(unflushed().writes, [&](const Replaced& r) { return r.path == path; });
}

void losePowerAndExit(int status) {
    {
        std::lock_guard guard(unflushed().mutex);
        auto& writes = unflushed().writes;
        // Newest first, because a later entry may hold bytes an earlier write put there: after A,
        // B, C at one place, undoing gives B, then A.
        for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
            SystemFile file = SystemFile::openExisting(it->path, it->path, true);
            file.write(it->offset, it->bytes, it->path);
            if (file.size(it->path) > it->sizeBefore)
                file.truncate(it->sizeBefore, it->path);
        }
    }
    // Ends without running destructors or exit handlers, which could otherwise write to the files
    // again.
    std::_Exit(status);
}

void writeThroughFaults(FileHandle& file, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    const std::span<const std::uint8_t> parts[] = {bytes};
    writeThroughFaults(file, offset, parts);
}

void writeThroughFaults(FileHandle& file, std::uint64_t offset, std::span<const std::span<const std::uint8_t>> parts) {
    std::vector<WriteFate> fates;
    {
        std::lock_guard guard(active().mutex);
        if (active().plan) {
            std::uint64_t at = offset;
            for (const auto& part : parts) {
                // Every part's fate is settled before any is written, so a plan that ends the
                // process here leaves none of them on file.
                fates.push_back(active().plan(++active().seen, at));
                at += part.size();
            }
        }
    }
    std::uint64_t total = 0;
    for (const auto& part : parts) total += part.size();
    // Logged before the first write, while the old bytes can still be read; the range covers
    // dropped parts too.
    beforeWrite(file.realPath(), offset, total);
    if (fates.empty()) {
        file.writeFrom(offset, parts);
        return;
    }
    // Runs of parts to write, split where a part is lost or refused.
    std::size_t first = 0;
    std::uint64_t runOffset = offset;
    std::uint64_t at = offset;
    // One pass beyond the last part writes the final run. With 4096-byte parts from offset 0 and
    // the third dropped, parts one and two go out together at 0, and the fourth at 12288.
    for (std::size_t i = 0; i <= parts.size(); ++i) {
        const bool ends = i == parts.size() || fates[i] != WriteFate::Write;
        if (ends && i > first)
            file.writeFrom(runOffset, parts.subspan(first, i - first));
        if (i == parts.size())
            break;
        if (fates[i] == WriteFate::Fail)
            failOnFile(ErrorKind::Io, FileRole::Database, file.path(),
                       "cannot write: the device refused the write at byte " + std::to_string(at));
        at += parts[i].size();
        if (ends) {
            first = i + 1;
            runOffset = at;
        }
    }
}

}  // namespace jet::os
