/*
 * Checks the text that a ConsoleWindowing writes in place of a window: status lines, progress,
 * message boxes and the answers read for question boxes. Log and typed input are string streams,
 * so a test compares the whole output, carriage returns and blanks included. Begin names the
 * database and its place in the run, and the boxes that follow use both. Some state outlasts a
 * single box: the collected errors, which the next Begin empties, and an "all" answer, which the
 * next Begin keeps.
 */
#include "util/console_windowing.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using util::BoxAnswer;
using util::BoxStyle;
using util::ConsoleWindowing;
using Status = ConsoleWindowing::StatusTexts;

struct StatusCase {
    const char* name;
    Status status;
    std::string expected;
};

class ConsoleStatus : public ::testing::TestWithParam<StatusCase> {};

// Two status texts, progress, a box, then the end of the run.
TEST_P(ConsoleStatus, WritesStatusTextsAsAsked) {
    std::ostringstream log;
    ConsoleWindowing console(log, GetParam().status, {});
    // Database 1 of 1, so no "(1 of 1)" heading is expected in the log; 4000 is the total that the
    // progress lines count towards.
    console.Begin({"a.mdb", 1, 1, 4000});
    console.SetStatusLine("Adding service settings 0 of 66");
    console.SetStatusLine("Adding service settings 10 of 66");  // a line each: only the first and the last
    console.SetStatusLine("Finished!");
    console.ShowPanelProgress(2048, 3);
    console.ShowPanelProgress(3072, 4);  // within a tenth of a second: not shown
    console.ShowPanelProgress(4000, 5);  // the last: shown all the same
    // Box texts part their lines with \r, which must reach the log as \n: written raw, it would
    // send a terminal back to the start of the same line.
    EXPECT_EQ(console.MsgBox("line 1\r\rline 3\rline 4", BoxStyle::OkWarning, "Title"), BoxAnswer::Ok);
    console.SetPointer(util::Pointer::Hourglass);
    console.SetStatusLine("Failed");
    console.ClearStatusLine();
    // The second clear finds the line already empty and must write nothing: the one_line case ends
    // with a single run of 14 blanks.
    console.ClearStatusLine();
    EXPECT_EQ(log.str(), GetParam().expected);
}

const std::string kBox = "Title\nline 1\n\nline 3\nline 4\n";

// The blanks in the one_line case are counted from the texts: "Status: Adding service settings 10
// of 66" has 40 characters and "Status: Finished!" 17, so 23 are left to cover; the last progress
// line has 56 and "Status: Failed" 14. Change a text and its count must follow. The case names
// become test names, so they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, ConsoleStatus,
    ::testing::Values(
        StatusCase{"hidden", Status::Hidden, kBox},
        StatusCase{"every_text", Status::EveryText,
                   "Status: Adding service settings 0 of 66\n"
                   "Status: Finished!\nPanels with the template: 2048 of 4000 visited, 3 filled\n"
                   "Panels with the template: 4000 of 4000 visited, 5 filled\n" + kBox +
                       "Status: Failed\n"},
        // Each text after a carriage return, blanks over what a longer one
        // left, the line emptied before the box and at the end.
        StatusCase{"one_line", Status::OneLine,
                   "\rStatus: Adding service settings 0 of 66"
                   "\rStatus: Adding service settings 10 of 66"
                   "\rStatus: Finished!" + std::string(23, ' ') +
                   "\rPanels with the template: 2048 of 4000 visited, 3 filled"
                   "\rPanels with the template: 4000 of 4000 visited, 5 filled"
                   "\r" + std::string(56, ' ') + "\r" + kBox +
                   "\rStatus: Failed"
                   "\r" + std::string(14, ' ') + "\r"}),
    [](const auto& tc) { return std::string(tc.param.name); });

struct ConfirmCase {
    const char* name;
    bool terminal;
    std::string typed;
    bool assumeYes;
    BoxAnswer expected;
    // What follows the box's title and text in the log: prompts, and the note that says why an
    // answer was taken without being typed.
    std::string expectedTail;
};

class ConsoleConfirm : public ::testing::TestWithParam<ConfirmCase> {};

TEST_P(ConsoleConfirm, AnswersTheQuestionBox) {
    const ConfirmCase& c = GetParam();
    std::ostringstream log;
    std::istringstream typed(c.typed);
    // A null input stands for having no terminal to answer on. No Begin is called here, so the
    // prompt names the path given with these options.
    ConsoleWindowing console(log, Status::OneLine, {c.terminal ? &typed : nullptr, c.assumeYes, "/srv/Parcelon.mdb"});
    EXPECT_EQ(console.MsgBox("Add it?", BoxStyle::OkCancelQuestion, "New"), c.expected);
    // A Cancel counts as declined however it came about: typed, by an empty line, at the end of
    // input or for want of a terminal.
    EXPECT_EQ(console.Declined(), c.expected != BoxAnswer::Ok);
    EXPECT_EQ(log.str(), "New\nAdd it?\n" + c.expectedTail);
}

// Ends in a blank without a line break, so that the answer is typed on the same line. When the
// input ends instead, the note has to start with its own "\n".
const std::string kAsk = "OK to change /srv/Parcelon.mdb? [y/N] ";
const std::string kAgain = "Please answer y (or yes, ok) or n (or no): ";

// Answers are compared whole, with case and surrounding blanks ignored: "okay" is not "ok", so it
// is asked again and then meets the end of the input. The --yes cases show that the flag is looked
// at before the terminal and before the input, since a waiting "n" changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConsoleConfirm,
    ::testing::Values(
        ConfirmCase{"y", true, "y\n", false, BoxAnswer::Ok, kAsk},
        ConfirmCase{"YES_with_blanks", true, " YES \n", false, BoxAnswer::Ok, kAsk},
        ConfirmCase{"Ok_the_button", true, "Ok\n", false, BoxAnswer::Ok, kAsk},
        ConfirmCase{"oK_from_a_CRLF_terminal", true, "oK\r\n", false, BoxAnswer::Ok, kAsk},
        ConfirmCase{"n", true, "n\n", false, BoxAnswer::Cancel, kAsk},
        ConfirmCase{"No", true, "No\n", false, BoxAnswer::Cancel, kAsk},
        ConfirmCase{"cancel", true, "CANCEL\n", false, BoxAnswer::Cancel, kAsk},
        ConfirmCase{"enter_is_no", true, "\n", false, BoxAnswer::Cancel, kAsk},
        ConfirmCase{"unknown_then_yes", true, "yep\nsi\ny\n", false, BoxAnswer::Ok, kAsk + kAgain + kAgain},
        ConfirmCase{"unknown_then_end", true, "okay\n", false, BoxAnswer::Cancel,
                    kAsk + kAgain + "\nNo answer: taken as Cancel.\n"},
        ConfirmCase{"end_of_input", true, "", false, BoxAnswer::Cancel, kAsk + "\nNo answer: taken as Cancel.\n"},
        ConfirmCase{"no_terminal", false, "", false, BoxAnswer::Cancel,
                    "No terminal to answer on: taken as Cancel (--yes answers OK).\n"},
        ConfirmCase{"yes_flag", false, "", true, BoxAnswer::Ok, "Answered OK by --yes.\n"},
        ConfirmCase{"yes_flag_reads_nothing", true, "n\n", true, BoxAnswer::Ok, "Answered OK by --yes.\n"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The default box: its title and its headline are the same text, written once.
TEST(ConsoleBoxes, ATitleThatRepeatsTheHeadlineIsWrittenOnce) {
    std::ostringstream log;
    ConsoleWindowing console(log, Status::Hidden, {});
    console.MsgBox("Process has failed !\r\rThe following error has occurred:\rNo file.", BoxStyle::OkWarning,
                   "Process has failed !");
    console.MsgBox("Failed to add...\r\rThe following error has occurred:\rIn use.", BoxStyle::OkWarning,
                   "Process has failed !");
    EXPECT_EQ(log.str(), "Process has failed !\n\nThe following error has occurred:\nNo file.\n"
                         "Process has failed !\nFailed to add...\n\nThe following error has occurred:\nIn use.\n");
    // What is kept of each box is the text after "The following error has occurred:", without
    // title or headline.
    EXPECT_EQ(console.Errors(), (std::vector<std::string>{"No file.", "In use."}));
    console.Begin({"b.mdb"});
    EXPECT_TRUE(console.Errors().empty());
}

// "all" answers this question and those of the databases after it.
TEST(ConsoleConfirmAll, AnswersTheRestOfTheRun) {
    std::ostringstream log;
    // The input holds one "all" and then ends. Were the second question to read again, it would
    // meet the end and give Cancel, so its Ok shows that the answer was remembered.
    std::istringstream typed("maybe\nall\n");
    ConsoleWindowing console(log, Status::Hidden, {&typed, false, ""});
    // With 3 databases in the run, the box gets a "(1 of 3)" heading and the prompt offers "all"
    // as well.
    console.Begin({"a.mdb", 1, 3});
    EXPECT_EQ(console.MsgBox("Add it?", BoxStyle::OkCancelQuestion, "New"), BoxAnswer::Ok);
    console.Begin({"b.mdb", 2, 3});
    EXPECT_EQ(console.MsgBox("Add it?", BoxStyle::OkCancelQuestion, "New"), BoxAnswer::Ok);
    EXPECT_FALSE(console.Declined());
    // The typed line breaks are not part of the log, so the second heading follows straight after
    // the repeated prompt.
    EXPECT_EQ(log.str(), "(1 of 3) a.mdb:\nNew\nAdd it?\nOK to change a.mdb? [y/N/all] "
                         "Please answer y (or yes, ok), n (or no) or all: "
                         "(2 of 3) b.mdb:\nNew\nAdd it?\nAnswered OK by \"all\".\n");
}

}  // namespace
