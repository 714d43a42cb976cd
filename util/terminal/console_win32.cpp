/*
 * Answers the console questions on Windows, converting the wide command line to UTF-8 and asking
 * the console API about the standard handles.
 */
#ifdef _WIN32

#include "util/terminal/console.h"

#include <cstdio>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

namespace util::terminal {

namespace {

std::string toUtf8(const wchar_t* wide) {
    // The length -1 makes the count include the terminating NUL: "é" gives 3. So 1 means an empty
    // text and 0 a failure, and both return empty.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return {};
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
    text.pop_back();  // the terminating NUL
    return text;
}

}  // namespace

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)  // out of memory: the narrow arguments are better than none
        return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
    std::vector<std::string> args;
    // Starts at 1 to leave out the program's name. The strings lie in the one block that LocalFree
    // releases, so they are copied first.
    for (int i = 1; i < count; ++i)
        args.push_back(toUtf8(wide[i]));
    LocalFree(wide);
    return args;
}

void useUtf8Console() {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

bool stdinIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

namespace {

// A console, not any character device: _isatty also says yes for NUL.
bool isConsole(DWORD standardHandle) {
    // The mode itself is unused; the call fails for files, pipes and NUL.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

}  // namespace

bool stderrIsTerminal() { return isConsole(STD_ERROR_HANDLE); }

bool stdoutIsTerminal() { return isConsole(STD_OUTPUT_HANDLE); }

std::size_t stderrColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return 0;
    // Measures the visible window, not the buffer behind it. Both edges are inclusive: 0 to 79
    // makes 80 columns.
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

}  // namespace util::terminal

#endif  // _WIN32
