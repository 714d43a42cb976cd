#include "tests/support/terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace testsupport {

namespace {

// Line by line with ^D as end of input, as a terminal's default, but with
// neither echo nor the translation of "\n" into "\r\n".
termios QuietTerminal() {
    // Starting from zero leaves every flag not named below off, ECHO and OPOST among them.
    termios t{};
    t.c_iflag = ICRNL;
    t.c_cflag = CS8 | CREAD;
    t.c_lflag = ICANON | ISIG;
    t.c_cc[VEOF] = 4;
    t.c_cc[VINTR] = 3;
    t.c_cc[VMIN] = 1;
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    return t;
}

// Follows the shell's convention: a program ended by SIGKILL, signal 9, gives 137.
int StatusOf(int waitStatus) {
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return WEXITSTATUS(waitStatus);
}

}  // namespace

TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& typed, TerminalSize size, const std::string& stopWhenShown) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    termios settings = QuietTerminal();
    int terminal = -1;
    winsize window{};
    window.ws_col = size.columns;
    window.ws_row = 24;
    const pid_t child = forkpty(&terminal, nullptr, &settings, &window);
    TerminalRun run;
    if (child < 0)
        return run;
    if (child == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    (void)!write(terminal, typed.data(), typed.size());

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool stopped = false;
    for (char buffer[4096];;) {
        pollfd ready{terminal, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) {
            kill(child, SIGKILL);
            stopped = true;
            break;
        }
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            run.screen.append(buffer, static_cast<std::size_t>(got));
            if (!stopWhenShown.empty() && run.screen.find(stopWhenShown) != std::string::npos) {
                kill(child, SIGKILL);
                break;
            }
        } else if (got == 0 || errno != EINTR)
            break;  // EIO: the program has closed its side of the terminal
    }
    int waitStatus = 0;
    waitpid(child, &waitStatus, 0);
    close(terminal);
    run.status = stopped ? 124 : StatusOf(waitStatus);
    return run;
}

}  // namespace testsupport
