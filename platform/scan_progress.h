// Long scans report now and then that they are still at work, on the thread
// that runs them, so that a program whose window waits on that thread can
// paint it. A hook set here serves the scans its thread runs while it lives.
#pragma once

#include <functional>

namespace platform {

class ScanProgress {
public:
    // `hook` must not touch the database: the scan is half way.
    explicit ScanProgress(std::function<void()> hook);
    ~ScanProgress();
    ScanProgress(const ScanProgress&) = delete;
    ScanProgress& operator=(const ScanProgress&) = delete;

    // The hook of this thread's innermost ScanProgress; empty without one.
    static const std::function<void()>& Hook();

private:
    std::function<void()> hook_;
    const std::function<void()>* outer_;
};

}  // namespace platform
