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

// Wide characters take two columns: a line of a 40-column terminal keeps to
// 39, and never splits a character.
TEST(TerminalLine, CutsByDisplayWidthToTheTerminal) {
    std::ostringstream out;
    TerminalLine line(out, 40);
    const std::string wide = "\xE9\xA1\xA7";  // U+9867, two columns
    std::string text = "ab";
    for (int i = 0; i < 30; ++i)
        text += wide;
    line.Show(text);
    std::string expected = "\rab";
    for (int i = 0; i < 18; ++i)  // 2 + 36 columns; a 19th would make 40
        expected += wide;
    EXPECT_EQ(out.str(), expected);
    out.str("");
    line.Show("e\xCC\x81");  // e and a combining accent: one column
    EXPECT_EQ(out.str(), "\re\xCC\x81" + std::string(37, ' '));
}

}  // namespace
