// When a progress display is due again: often enough to look alive, seldom
// enough that writing it costs nothing beside the work it reports.
#pragma once

#include <chrono>

namespace util::terminal {

class ProgressPace {
public:
    // True on the first call, then once a tenth of a second has passed.
    bool Due() {
        const auto now = std::chrono::steady_clock::now();
        if (started_ && now - last_ < kInterval)
            return false;
        started_ = true;
        last_ = now;
        return true;
    }

private:
    static constexpr std::chrono::milliseconds kInterval{100};
    bool started_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace util::terminal
