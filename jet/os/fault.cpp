#include "jet/os/fault.h"

#include <mutex>
#include <string>

#include "jet/error.h"
#include "jet/os/drive_path.h"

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

void writeThroughFaults(FileHandle& file, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    WriteFate fate = WriteFate::Write;
    {
        std::lock_guard guard(active().mutex);
        if (active().plan)
            fate = active().plan(++active().seen, offset);
    }
    if (fate == WriteFate::Drop)
        return;
    if (fate == WriteFate::Fail)
        throw Error(ErrorKind::Io, "Cannot write the database '" + utf8Text(file.path()) +
                                       "': the device refused the write at byte " + std::to_string(offset) + ".");
    file.write(offset, bytes);
}

}  // namespace jet::os
