/*
 * Checks what ReportError hands to the windowing toolkit and that it leaves the platform's error
 * state alone. Each test installs a RecordingWindowing through a ScopedToolkit, so the box is
 * recorded instead of shown and can be read back from Calls().
 */
#include "util/MsgBox_.h"

#include <gtest/gtest.h>

#include "util/recording_windowing.h"

namespace {

// An empty headline or title asks for the default text; the expected fields hold the complete
// strings, breaks included.
struct ReportCase {
    const char* name;
    std::string description, headline, title;
    std::string expectedText, expectedTitle;
};

class ReportErrorTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportErrorTest, ShowsOneWarningBoxWithFourLines) {
    const ReportCase& c = GetParam();
    util::RecordingWindowing toolkit;
    util::ScopedToolkit installed(toolkit);

    util::ReportError(c.description, c.headline, c.title);

    // Fatal on purpose, because the next line reads element 0.
    ASSERT_EQ(toolkit.Calls().size(), 1u);
    const util::WindowingCall& box = toolkit.Calls()[0];
    EXPECT_EQ(box.kind, util::WindowingCall::Kind::Box);
    // Compared as a number, so that renumbering the style's enumerators fails here.
    EXPECT_EQ(static_cast<int>(box.style), 48);
    EXPECT_EQ(box.text, c.expectedText);
    EXPECT_EQ(box.title, c.expectedTitle);
}

// Stands between headline and description. Its first two carriage returns end the headline and
// leave a blank line, which makes four lines with a one-line description.
const std::string kLead = "\r\rThe following error has occurred:\r";

// Only an empty headline is replaced; three blanks are kept. The default title does not follow the
// headline: headline "h" with no title still gives "Process has failed !".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportErrorTest,
    ::testing::Values(
        ReportCase{"defaults", "Could not find file 'x'.", "", "",
                   "Process has failed !" + kLead + "Could not find file 'x'.", "Process has failed !"},
        ReportCase{"empty_description", "", "", "", "Process has failed !" + kLead, "Process has failed !"},
        ReportCase{"blank_headline_kept", "d", "   ", "", "   " + kLead + "d", "Process has failed !"},
        ReportCase{"own_headline_and_title", "d", "Failed to add X", "My title", "Failed to add X" + kLead + "d",
                   "My title"},
        ReportCase{"description_with_breaks_unchanged", "one\rtwo\r\nthree", "h", "",
                   "h" + kLead + "one\rtwo\r\nthree", "Process has failed !"}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace

#include "platform/error_state.h"

namespace {

// Run once with an error set, whose own description is the one reported, and once with the state
// cleared: reporting must neither clear an error nor create one.
TEST(ReportError, LeavesThePlatformErrorStateAsItWas) {
    util::RecordingWindowing toolkit;
    util::ScopedToolkit installed(toolkit);
    platform::Err().Set(3024, "Could not find file 'x'.");
    util::ReportError(platform::Err().Description(), "", "");
    EXPECT_EQ(platform::Err().Number(), 3024);
    EXPECT_EQ(platform::Err().Description(), "Could not find file 'x'.");
    platform::Err().Clear();
    util::ReportError("d", "h", "t");
    EXPECT_EQ(platform::Err().Number(), 0);
    EXPECT_EQ(platform::Err().Description(), "");
}

}  // namespace
