#include "util/console_windowing.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using util::BoxAnswer;
using util::BoxStyle;

TEST(ConsoleWindowing, PrintsTitleThenTextWithEachCarriageReturnAsALineBreak) {
    std::ostringstream log;
    util::ConsoleWindowing console(log, nullptr, false);
    EXPECT_EQ(console.MsgBox("line 1\r\rline 3\rline 4", BoxStyle::OkWarning, "Title"), BoxAnswer::Ok);
    console.SetStatusLine("Adding service settings 0 of 3");
    console.SetPointer(util::Pointer::Hourglass);
    EXPECT_EQ(log.str(), "Title\nline 1\n\nline 3\nline 4\nStatus: Adding service settings 0 of 3\n");
}

struct ConfirmCase {
    const char* name;
    bool terminal;
    std::string typed;
    bool assumeYes;
    BoxAnswer expected;
    std::string expectedTail;
};

class ConsoleConfirm : public ::testing::TestWithParam<ConfirmCase> {};

TEST_P(ConsoleConfirm, AnswersTheQuestionBox) {
    const ConfirmCase& c = GetParam();
    std::ostringstream log;
    std::istringstream typed(c.typed);
    util::ConsoleWindowing console(log, c.terminal ? &typed : nullptr, c.assumeYes);
    EXPECT_EQ(console.MsgBox("Add it?", BoxStyle::OkCancelQuestion, "New"), c.expected);
    EXPECT_EQ(log.str(), "New\nAdd it?\n" + c.expectedTail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleConfirm,
    ::testing::Values(
        ConfirmCase{"y", true, "y\n", false, BoxAnswer::Ok, "OK? [y/N] "},
        ConfirmCase{"YES_with_blank", true, "YES \n", false, BoxAnswer::Ok, "OK? [y/N] "},
        ConfirmCase{"enter_is_no", true, "\n", false, BoxAnswer::Cancel, "OK? [y/N] "},
        ConfirmCase{"other_word", true, "yep\n", false, BoxAnswer::Cancel, "OK? [y/N] "},
        ConfirmCase{"end_of_input", true, "", false, BoxAnswer::Cancel, "OK? [y/N] \nNo answer: taken as Cancel.\n"},
        ConfirmCase{"no_terminal", false, "", false, BoxAnswer::Cancel,
                    "No terminal to answer on: taken as Cancel (--yes answers OK).\n"},
        ConfirmCase{"yes_flag", false, "", true, BoxAnswer::Ok, "Answered OK by --yes.\n"},
        ConfirmCase{"yes_flag_reads_nothing", true, "n\n", true, BoxAnswer::Ok, "Answered OK by --yes.\n"}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
