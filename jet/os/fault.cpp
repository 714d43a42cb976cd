#include "jet/os/fault.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "jet/os/file_error.h"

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
                fates.push_back(active().plan(++active().seen, at));
                at += part.size();
            }
        }
    }
    if (fates.empty()) {
        beforeWrite(file.realPath(), offset, parts);
        file.writeFrom(offset, parts);
        return;
    }
    // Runs of parts to write, split where a part is lost or refused.
    std::size_t first = 0;
    std::uint64_t runOffset = offset;
    std::uint64_t at = offset;
    for (std::size_t i = 0; i <= parts.size(); ++i) {
        const bool ends = i == parts.size() || fates[i] != WriteFate::Write;
        if (ends && i > first) {
            beforeWrite(file.realPath(), runOffset, parts.subspan(first, i - first));
            file.writeFrom(runOffset, parts.subspan(first, i - first));
        }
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
