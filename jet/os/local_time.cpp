/*
 * Splits the system clock's time into local calendar fields and joins them again as whole days
 * plus a fraction of a day.
 */
#include "jet/os/local_time.h"

#include <chrono>
#include <ctime>

namespace jet::os {

DateTime localNow() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    // tm_year counts from 1900 and tm_mon from 0.
    const std::chrono::sys_days day = std::chrono::year{local.tm_year + 1900} /
                                      std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
                                      std::chrono::day{static_cast<unsigned>(local.tm_mday)};
    const std::chrono::sys_days epoch = std::chrono::year{1899} / 12 / 30;
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    // 1900-01-01 at 06:00 gives 2 + 21600 / 86400 = 2.25.
    return DateTime{static_cast<double>((day - epoch).count()) + seconds / 86400.0};
}

}  // namespace jet::os
