// The workflow around the two steps: the confirmation, and what happens when
// it is declined or the database cannot be opened at all.
#include "install/UPS.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/error_state.h"
#include "tests/support/fixtures.h"
#include "util/recording_windowing.h"

namespace {

using util::BoxAnswer;
using util::WindowingCall;

TEST(BuiltInService, HoldsTheFiveTexts) {
    const install::ServiceDefinition& s = install::BuiltInService();
    EXPECT_EQ(s.Description, "DHL International Documents");
    EXPECT_EQ(s.ButtonText, "DHL Docs Only");
    EXPECT_EQ(s.ServiceCode, "DHL-INT-DOC");
    EXPECT_EQ(s.Carrier, "DHL");
    EXPECT_EQ(s.TemplateCode, "DHL-INT");
}

TEST(InstallService, AsksWithTheQuestionBoxAndStopsUnlessOk) {
    // A path naming no file: any access to it would show an error box.
    testsupport::TempDir dir;
    const std::string missing = (dir.path() / "absent.mdb").string();
    // The casts pass raw numbers beside Cancel, so the test pins that the install goes on for Ok
    // and not merely that it stops for Cancel.
    for (BoxAnswer answer : {BoxAnswer::Cancel, static_cast<BoxAnswer>(0), static_cast<BoxAnswer>(7)}) {
        // A new toolkit for each answer starts with an empty call list, which the count of one
        // below relies on.
        util::RecordingWindowing toolkit({answer});
        util::ScopedToolkit installed(toolkit);
        EXPECT_FALSE(install::InstallService(install::BuiltInService(), missing));
        // This has to be an assertion that ends the test, because the next line reads the first
        // call and would run past an empty list.
        ASSERT_EQ(toolkit.Calls().size(), 1u) << "only the confirmation";
        const WindowingCall& box = toolkit.Calls()[0];
        EXPECT_EQ(box.text, "Would you like to add DHL International Documents 'DHL-INT-DOC' service to your Parcelon ?");
        EXPECT_EQ(box.title, "New DHL Service is Available!");
        EXPECT_EQ(static_cast<int>(box.style), 33);
    }
}

// Boxes that cannot be shown, as when the display has gone away.
class BrokenBoxes : public util::RecordingWindowing {
public:
    // Throws without calling the base class, so nothing is recorded and the call list stays empty
    // even though a box was asked for.
    BoxAnswer MsgBox(const std::string&, util::BoxStyle, const std::string&) override {
        throw std::runtime_error("cannot show a box");
    }
};

TEST(InstallService, ConfirmationThatFailsIsFalseWithoutAMessage) {
    testsupport::TempDir dir;
    BrokenBoxes toolkit;
    util::ScopedToolkit installed(toolkit);
    // Starts as true so that the false expected below can only come from the call's return value.
    bool result = true;
    EXPECT_NO_THROW(result = install::InstallService(install::BuiltInService(), (dir.path() / "absent.mdb").string()));
    EXPECT_FALSE(result);
    EXPECT_TRUE(toolkit.Calls().empty());
    // The exception must not leave an error number behind either, since later code could read it
    // as its own failure.
    EXPECT_EQ(platform::Err().Number(), 0);
}

// A name that names no file, and a file that is no database.
TEST(InstallService, UnopenableFileGivesTwoDefaultBoxesNoWritesAndFalse) {
    testsupport::TempDir dir;
    const std::filesystem::path missing = dir.path() / "absent.mdb";
    const std::filesystem::path garbage = dir.path() / "notes.mdb";
    // The second file exists and has content but no database structure, so opening it fails on
    // what it holds and not on its absence.
    const std::string text(8192, 'x');
    std::ofstream(garbage, std::ios::binary) << text;
    for (const auto& file : {missing, garbage}) {
        // Just one answer is prepared, for the confirmation; the two error boxes that follow have
        // none of their own.
        util::RecordingWindowing toolkit({BoxAnswer::Ok});
        util::ScopedToolkit installed(toolkit);

        EXPECT_FALSE(install::InstallService(install::BuiltInService(), file.string()));

        const auto boxes = toolkit.Boxes();
        ASSERT_EQ(boxes.size(), 3u) << file;
        // Box 0 is the confirmation, so the error boxes begin at index 1.
        for (std::size_t i = 1; i < boxes.size(); ++i) {
            EXPECT_EQ(static_cast<int>(boxes[i].style), 48);
            EXPECT_EQ(boxes[i].title, "Process has failed !");
            // Searching backwards from position 0 can match only at the start, so this tests a
            // prefix; the description after it differs between the two files.
            EXPECT_EQ(boxes[i].text.rfind("Process has failed !\r\rThe following error has occurred:\r", 0), 0u)
                << boxes[i].text;
            EXPECT_NE(boxes[i].text.find(file.filename().string()), std::string::npos) << "names the file";
        }
        EXPECT_TRUE(toolkit.StatusLines().empty());
    }
    // The failed opening must not create the missing file, and the garbage file must keep its
    // exact bytes.
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::ifstream in(garbage, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

}  // namespace
