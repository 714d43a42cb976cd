/*
 * Answers the console questions on systems other than Windows from the standard descriptors,
 * passing the arguments on as they are.
 */
#ifndef _WIN32

#include "util/terminal/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace util::terminal {

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    // With argc 0, argv + 1 would lie past the end of the range.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

void useUtf8Console() {}

bool stdinIsTerminal() { return isatty(STDIN_FILENO) != 0; }

bool stderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

bool stdoutIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

std::size_t stderrColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

}  // namespace util::terminal

#endif  // !_WIN32
