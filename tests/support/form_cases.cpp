/*
 * Holds the table of window cases and the one routine that plays a case against whichever driver
 * it is given. Run() lays out the prefix and the files, makes and starts the driver, checks the
 * starting state, then performs each step and compares path, button, status line and boxes with
 * the table. Steps of a case share one window, so each starts from what the one before it left
 * behind.
 */
#include "tests/support/form_cases.h"

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/wine_prefix.h"

namespace fs = std::filesystem;

namespace formcases {

namespace {

using util::BoxAnswer;
using util::BoxStyle;
using Do = Step::Do;

const std::string kDefault = "C:\\Parcelon\\Parcelon.mdb";
const std::string kFailed = "Failed to add 'DHL International Documents' service...";
const std::string kFinished = "Finished successfully !";
const Box kConfirm{BoxStyle::OkCancelQuestion, "New DHL Service is Available!"};
const Box kError{BoxStyle::OkWarning, "Process has failed !"};
const Box kSuccess{BoxStyle::OkInformation, "Add Service"};

std::string Resolve(std::string text, const fs::path& dir) {
    const std::string token = "{dir}";
    // The search starts over from the beginning after each replacement, so the folder's own path
    // must not contain the token, or the loop would not end.
    for (auto at = text.find(token); at != std::string::npos; at = text.find(token))
        text.replace(at, token.size(), dir.string());
    return text;
}

}  // namespace

// GoogleTest finds this by argument lookup, so it has to stay in Box's namespace. It makes a
// failed comparison of boxes readable.
void PrintTo(const Box& box, std::ostream* out) {
    *out << "{" << static_cast<int>(box.style) << " \"" << box.title << "\"}";
}

const std::vector<Case>& Cases() {
    // A step lists its action, text and answers, then the expected path, button state, status and
    // boxes. In the case of a cancel after a pick, the path goes from the pick to "typed", and the
    // cancelled dialog restores the pick and enables the button again. With no earlier pick, a
    // cancel leaves the path empty.
    static const std::vector<Case> cases = {
        {"DefaultFileAtStart", "", {}, kDefault, true, {}},
        {"NoDefaultFileAtStart", nullptr, {}, "", false, {}},
        {"OnlyOrdinaryFilesEnableTheButton",
         "",
         {"Parcelon.mdb", ".Parcelon.mdb", "Folder/"},
         kDefault,
         true,
         {
             {Do::SetPath, "{dir}/Folder", {}, "{dir}/Folder", false, "", {}},
             {Do::SetPath, "{dir}/Parcelon.mdb", {}, "{dir}/Parcelon.mdb", true, "", {}},
             {Do::SetPath, "{dir}/.Parcelon.mdb", {}, "{dir}/.Parcelon.mdb", false, "", {}},
             {Do::SetPath, "{dir}/Missing.mdb", {}, "{dir}/Missing.mdb", false, "", {}},
             {Do::SetPath, kDefault, {}, kDefault, true, "", {}},
             {Do::SetPath, "   ", {}, "   ", false, "", {}},
             {Do::SetPath, "", {}, "", false, "", {}},
         }},
        {"ABrowseCancelledBeforeAnyPickEmptiesThePath",
         "",
         {},
         kDefault,
         true,
         {{Do::Browse, "", {}, "", false, "", {}}}},
        {"ACancelAfterAPickBringsThePickBack",
         "",
         {"Parcelon.mdb"},
         kDefault,
         true,
         {
             {Do::Browse, "{dir}/Parcelon.mdb", {}, "{dir}/Parcelon.mdb", true, "", {}},
             {Do::SetPath, "typed", {}, "typed", false, "", {}},
             {Do::Browse, "", {}, "{dir}/Parcelon.mdb", true, "", {}},
         }},
        {"ATypedNameOfNoFileReachesThePath",
         "",
         {},
         kDefault,
         true,
         {{Do::Browse, "{dir}/Missing.mdb", {}, "{dir}/Missing.mdb", false, "", {}}}},
        {"ADeclinedConfirmationEndsInTheFailureText",
         "Parcelon.mdb",
         {},
         kDefault,
         true,
         {{Do::Install, "", {BoxAnswer::Cancel}, kDefault, true, kFailed, {kConfirm}}}},
        {"AFileThatIsNoDatabaseShowsTwoErrorsAndFails",
         "",
         {},
         kDefault,
         true,
         {{Do::Install, "", {BoxAnswer::Ok}, kDefault, true, kFailed, {kConfirm, kError, kError}}}},
        {"AnInstallSucceedsAndASecondRunFindsItDone",
         "Parcelon.mdb",
         {},
         kDefault,
         true,
         {
             {Do::Install, "", {}, kDefault, true, kFinished, {kConfirm, kSuccess}},
             {Do::Install, "", {}, kDefault, true, kFinished, {kConfirm, kSuccess}},
         }},
        {"AMissingTemplateFailsAfterItsError",
         "Parcelon-notemplate.mdb",
         {},
         kDefault,
         true,
         {{Do::Install, "", {}, kDefault, true, kFailed, {kConfirm, kError}}}},
    };
    return cases;
}

// Null and "" both need no fixture, and null must be ruled out before the pointer is read.
bool NeedsShared(const Case& c) { return c.atDefaultPath && *c.atDefaultPath; }

void Run(const Case& c, const std::function<std::unique_ptr<FormDriver>()>& makeDriver) {
    // Declared before the window so that they are destroyed after it, and the files outlast the
    // view that uses them.
    testsupport::WinePrefix prefix;
    testsupport::TempDir dir;
    // Null places nothing, "" passes an empty path and a name passes that fixture's path.
    if (c.atDefaultPath)
        prefix.placeDefault(*c.atDefaultPath ? testsupport::sharedDir() / "fixtures/parcelon" / c.atDefaultPath
                                             : fs::path());
    for (const std::string& name : c.files) {
        if (name.ends_with('/'))
            fs::create_directories(dir.path() / name);
        else
            testsupport::Touch(dir.path() / name);
    }

    // Made only now, because the window already looks for the default file when it starts.
    std::unique_ptr<FormDriver> window = makeDriver();
    window->Start();
    EXPECT_EQ(window->Path(), c.pathAtStart) << "at start";
    EXPECT_EQ(window->InstallEnabled(), c.enabledAtStart) << "at start";
    EXPECT_EQ(window->StatusLine(), "") << "at start";

    int number = 0;
    for (const Step& step : c.steps) {
        SCOPED_TRACE("step " + std::to_string(++number));
        // Only Install fills this, so rows for SetPath and Browse must list no boxes.
        std::vector<Box> boxes;
        switch (step.action) {
        case Do::SetPath:
            window->SetPath(Resolve(step.text, dir.path()));
            break;
        case Do::Browse:
            window->Browse(Resolve(step.text, dir.path()));
            break;
        case Do::Install:
            // Answers may be fewer than the boxes: a row with {} accepts the confirmation too, as
            // the driver goes on with OK.
            boxes = window->Install(step.answers);
            break;
        }
        EXPECT_EQ(boxes, step.boxes);
        // The expected path holds the token as well, so it is resolved with the same folder before
        // comparing.
        EXPECT_EQ(window->Path(), Resolve(step.path, dir.path()));
        EXPECT_EQ(window->InstallEnabled(), step.enabled);
        EXPECT_EQ(window->StatusLine(), step.status);
        EXPECT_TRUE(window->PointerIsDefault());
    }
}

}  // namespace formcases
