/*
 * Checks the recording toolkit that other tests rely on: it answers boxes from a script, then OK
 * once that runs out.
 */
#include "util/recording_windowing.h"

#include <gtest/gtest.h>

namespace {

using util::BoxAnswer;
using util::BoxStyle;

TEST(RecordingWindowing, AnswersFromTheScriptThenOk) {
    util::RecordingWindowing toolkit({BoxAnswer::Cancel});
    EXPECT_EQ(toolkit.MsgBox("a", BoxStyle::OkCancelQuestion, "t"), BoxAnswer::Cancel);
    toolkit.SetStatusLine("s");
    EXPECT_EQ(toolkit.MsgBox("b", BoxStyle::OkCancelQuestion, "t"), BoxAnswer::Ok);
    // Boxes and status texts share one list in call order; Boxes() and StatusLines() pick out
    // their own kind.
    ASSERT_EQ(toolkit.Calls().size(), 3u);
    EXPECT_EQ(toolkit.Calls()[1].kind, util::WindowingCall::Kind::StatusLine);
    EXPECT_EQ(toolkit.Boxes().size(), 2u);
    EXPECT_EQ(toolkit.StatusLines(), std::vector<std::string>{"s"});
}

}  // namespace
