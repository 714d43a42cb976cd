// One run of a command, measured as scripts/bench.sh needs it:
//   measure COMMAND [ARG...]
// runs COMMAND with its output thrown away (its errors kept) and prints
// "WALL_MS CPU_MS PEAK_KB": the wall time, the processor time of all its
// threads (user + system) and its peak resident memory. Microsecond
// resolution where /usr/bin/time gives ten milliseconds, which is a tenth of
// an install. Exits 1, naming the command, when it fails.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

double millis(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: measure COMMAND [ARG...]\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[1], &actions, nullptr, argv + 1, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "measure: cannot start %s: %s\n", argv[1], std::strerror(spawned));
        return 1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::fprintf(stderr, "measure: lost %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "measure: %s failed (status %d)\n", argv[1], status);
        return 1;
    }
    std::printf("%.1f %.1f %ld\n", wall, millis(usage.ru_utime) + millis(usage.ru_stime), usage.ru_maxrss);
    return 0;
}
