// The command line and the console of the programs, in UTF-8 on every system.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace util::terminal {

// The program's arguments without its own name, as UTF-8. On Windows they
// are taken from the wide command line, since argv holds them in the ANSI
// code page, which cannot hold every file name.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Makes the console show the UTF-8 the programs write (Windows; elsewhere
// the terminal already does).
void useUtf8Console();

// Whether standard input is a terminal, where a question can be answered.
bool stdinIsTerminal();
// Whether standard error is a terminal, where a line can show progress.
bool stderrIsTerminal();
// Whether standard output is a terminal (progress would then break into it).
bool stdoutIsTerminal();
// The width of the terminal that standard error shows on, in columns; 0 when
// it cannot be told (not a terminal).
std::size_t stderrColumns();

}  // namespace util::terminal
