// The window program started where no window can be shown.
#include <gtest/gtest.h>

#include "tests/support/fixtures.h"

namespace {

TEST(WindowProgram, WithoutADisplayItSaysSoAndNamesTheConsoleProgram) {
    // Each row is a shell prefix for env: -u removes a variable and NAME=value sets one. The
    // second row asks for xcb with no display named, the third names a display that cannot be
    // opened.
    const struct {
        const char* environment;
        const char* reason;
    } cases[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", "no display is set"},
        {"env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb", "no display is set"},
        {"env -u WAYLAND_DISPLAY DISPLAY=:987 QT_QPA_PLATFORM=xcb", "the display \":987\" cannot be opened"},
    };
    for (const auto& c : cases) {
        int status = 0;
        // Both output streams are merged, so the message is found whichever one it is written to,
        // and /dev/null as input keeps the program from waiting on the terminal. Quoting keeps a
        // path with blanks in one word.
        const std::string said = testsupport::run(std::string(c.environment) + " " +
                                                      testsupport::shellQuote(WINDOW_PROGRAM) + " 2>&1 </dev/null",
                                                  &status);
        EXPECT_EQ(status, 1) << c.environment << ": exited by a signal or with another status\n" << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << c.environment << "\n" << said;
        EXPECT_NE(said.find("add-dhl-docs-cli does the same job from a terminal"), std::string::npos) << said;
        EXPECT_EQ(said.find("Reinstalling"), std::string::npos) << "Qt's own advice leaked through\n" << said;
    }
}

}  // namespace
