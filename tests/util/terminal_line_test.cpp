/*
 * Checks the one-line terminal display, which rewrites its line after a carriage return.
 */
#include "util/terminal/terminal_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using util::terminal::TerminalLine;

TEST(TerminalLine, CutsLongTextsToOneLineCountingCharactersNotBytes) {
    std::ostringstream out;
    TerminalLine line(out);
    // 78 letters, then an accented letter (two bytes) that still fits, then more.
    const std::string text = std::string(78, 'a') + "\xC3\xA9" + "bcd";
    line.Show(text);
    // The kept text is 79 characters in 80 bytes, and clearing it takes one blank per character.
    EXPECT_EQ(out.str(), "\r" + std::string(78, 'a') + "\xC3\xA9");
    out.str("");
    line.Clear();
    EXPECT_EQ(out.str(), "\r" + std::string(TerminalLine::kColumns, ' ') + "\r");
}

TEST(TerminalLine, ShowsLineBreaksAndTabsAsBlanks) {
    std::ostringstream out;
    TerminalLine line(out);
    line.Show("file.mdb:\r\nno such file\t(2)");
    // Each control character becomes its own blank, so "\r\n" gives two.
    EXPECT_EQ(out.str(), "\rfile.mdb:  no such file (2)");
}

TEST(TerminalLine, ClearsNothingWhenNothingIsShown) {
    std::ostringstream out;
    TerminalLine line(out);
    line.Clear();
    line.Show("");
    line.Clear();
    // The single return comes from Show(""); neither Clear adds anything.
    EXPECT_EQ(out.str(), "\r");
}

}  // namespace
