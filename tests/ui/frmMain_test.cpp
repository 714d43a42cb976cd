// The form's behaviour on a view of plain values: the table of cases every
// view runs, and what only such a view can arrange (a dialog that fails, a
// toolkit call that fails).
#include "ui/frmMain.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "tests/support/fixtures.h"
#include "tests/support/form_cases.h"
#include "tests/support/wine_prefix.h"
#include "util/recording_windowing.h"

namespace {

using util::BoxAnswer;
using util::WindowingCall;

// The open-file dialog: each show picks the next scripted file, or cancels
// (nullopt); with `fails`, the show throws as a dialog that cannot open.
class ScriptedDialog : public ui::FileDialog {
public:
    // The title and filter are only stored here, and ShowOpen logs them at each show, so
    // shownWith_ proves what was set up before that show.
    void SetDialogTitle(const std::string& title) override { title_ = title; }
    void SetFilter(const std::string& filter) override { filter_ = filter; }
    void ShowOpen() override {
        // The entry is logged before the throw, so a show that fails still counts as one.
        shownWith_.push_back(title_ + "|" + filter_);
        if (fails)
            throw std::runtime_error("The dialog cannot be shown.");
        // A cancel leaves fileName_ as it was, so FileName() then gives the previous pick, or an
        // empty string when nothing was ever picked. `next` is not used up: it answers further
        // shows until a test changes it.
        if (next)
            fileName_ = *next;
    }
    std::string FileName() const override { return fileName_; }

    std::optional<std::string> next;
    bool fails = false;
    std::vector<std::string> shownWith_;

private:
    std::string title_, filter_, fileName_;
};

class PlainView : public ui::FormView {
public:
    // Form_Load runs inside the constructor and calls back into this view, so a test that wants a
    // file at the default path must place it before building the view.
    PlainView() : form(*this) { form.Form_Load(); }

    void SetTitle(const std::string& text) override { title = text; }
    void SetInstallCaption(const std::string& text) override { caption = text; }
    void SetInstallEnabled(bool on) override { enabled = on; }
    bool InstallEnabled() const override { return enabled; }
    std::string PathText() const override { return path; }
    // Setting the same text again raises no change, which also stops a loop if the form writes
    // back the text it was just told about. The new text is stored before txtPath_Change runs, so
    // PathText() already returns it.
    void SetPathText(const std::string& text) override {
        if (text == path)
            return;
        path = text;
        form.txtPath_Change();
    }
    ui::FileDialog& CD() override { return dialog; }

    std::string title, caption, path = ui::layout::kDefaultPath;
    bool enabled = true;
    ScriptedDialog dialog;
    // Declared last because members are built in order of declaration: the path, the flags and the
    // dialog exist before the form that uses them, and outlive it.
    ui::frmMain form;
};

class PlainDriver : public formcases::FormDriver {
public:
    void Start() override {
        // The toolkit goes in before the view is built, since building the view already runs
        // Form_Load.
        installed_.emplace(toolkit_);
        view_.emplace();
    }
    std::string Path() override { return view_->path; }
    bool InstallEnabled() override { return view_->enabled; }
    std::string StatusLine() override {
        const std::vector<std::string> lines = toolkit_.StatusLines();
        return lines.empty() ? std::string() : lines.back();
    }
    bool PointerIsDefault() override {
        // Searched from the newest call backwards, so the last pointer setting decides. With no
        // pointer call at all the pointer counts as default.
        for (auto call = toolkit_.Calls().rbegin(); call != toolkit_.Calls().rend(); ++call)
            if (call->kind == WindowingCall::Kind::Pointer)
                return call->pointer == util::Pointer::Default;
        return true;
    }
    void SetPath(const std::string& text) override { view_->SetPathText(text); }
    void Browse(const std::string& file) override {
        // An empty file name stands for a cancel and becomes nullopt.
        view_->dialog.next = file.empty() ? std::nullopt : std::optional(file);
        view_->form.cmdCD_Click();
    }
    std::vector<formcases::Box> Install(const std::vector<BoxAnswer>& answers) override {
        // The new recorder is assigned into the same object that installed_ was given, so it needs
        // no second installation. The assignment drops earlier calls, and the boxes and status
        // lines read afterwards belong to this install alone.
        toolkit_ = util::RecordingWindowing(answers);
        view_->form.cmdAddService_Click();
        std::vector<formcases::Box> shown;
        for (const WindowingCall& box : toolkit_.Boxes())
            shown.push_back({box.style, box.title});
        return shown;
    }

private:
    util::RecordingWindowing toolkit_;
    std::optional<util::ScopedToolkit> installed_;
    std::optional<PlainView> view_;
};

class FormCases : public ::testing::TestWithParam<formcases::Case> {};

TEST_P(FormCases, OnAPlainView) {
    if (formcases::NeedsShared(GetParam()))
        REQUIRE_SHARED();
    formcases::Run(GetParam(), [] { return std::make_unique<PlainDriver>(); });
}

INSTANTIATE_TEST_SUITE_P(Table, FormCases, ::testing::ValuesIn(formcases::Cases()), formcases::CaseName());

TEST(FormBehaviour, LoadSetsTheTitleAndCaptionAndTheFocusFollowsTheButton) {
    testsupport::WinePrefix prefix;
    {
        // This view ends with its block, before the file is placed. The focus depends on the path
        // test at load, so the second case needs a view of its own.
        PlainView view;
        EXPECT_EQ(view.title, "Add DHL International Docs Service");
        EXPECT_EQ(view.caption, "Add DHL Intl Docs to Parcelon");
        EXPECT_EQ(view.form.FirstFocus(), ui::layout::Control::txtPath);
    }
    prefix.placeDefault();
    PlainView view;
    EXPECT_EQ(view.form.FirstFocus(), ui::layout::Control::cmdAddService);
}

TEST(FormBehaviour, TheDialogIsSetUpBeforeEachShowAndAFailureKeepsThePath) {
    testsupport::WinePrefix prefix;
    prefix.placeDefault();
    PlainView view;
    view.dialog.fails = true;
    view.form.cmdCD_Click();
    view.dialog.fails = false;
    view.form.cmdCD_Click();
    // Title, "|" and filter as ShowOpen joins them. The filter has a "|" of its own, between the
    // description and the pattern.
    const std::string setUp = "Locate Parcelon.mdb|Parcelon Database (Parcelon.mdb)|Parcelon.mdb";
    EXPECT_EQ(view.dialog.shownWith_, std::vector<std::string>({setUp, setUp}));
    EXPECT_EQ(view.path, "") << "the second show was cancelled before any pick";
}

TEST(FormBehaviour, AToolkitFailureIsReportedAndThePointerReset) {
    struct FailingHourglass : util::RecordingWindowing {
        void SetPointer(util::Pointer pointer) override {
            // Recorded first, then thrown, and only for the hourglass: the later reset to the
            // default pointer must get through to be checked.
            RecordingWindowing::SetPointer(pointer);
            if (pointer == util::Pointer::Hourglass)
                throw std::runtime_error("The pointer cannot be set.");
        }
    } toolkit;
    util::ScopedToolkit installed(toolkit);
    testsupport::WinePrefix prefix;
    prefix.placeDefault();
    PlainView view;
    view.form.cmdAddService_Click();
    // The failure comes before the confirmation, so the error report is the only box.
    ASSERT_EQ(toolkit.Boxes().size(), 1u);
    EXPECT_EQ(toolkit.Boxes()[0].text, "Failed to add the service...\r\rThe following error has occurred:\r"
                                       "The pointer cannot be set.");
    EXPECT_TRUE(toolkit.StatusLines().empty());
    // The reset is the very last call, so it comes after the box.
    EXPECT_EQ(toolkit.Calls().back().kind, WindowingCall::Kind::Pointer);
    EXPECT_EQ(toolkit.Calls().back().pointer, util::Pointer::Default);
}

TEST(FormBehaviour, AClickWhileAnInstallRunsStartsNothing) {
    // A box's event loop may deliver a click of the install button.
    struct ClickingInBoxes : util::RecordingWindowing {
        BoxAnswer MsgBox(const std::string& text, util::BoxStyle style, const std::string& title) override {
            // The box is recorded before the nested click. A click that did start an install would
            // open another box, which would click again, so the count could not stay at three.
            const BoxAnswer answer = RecordingWindowing::MsgBox(text, style, title);
            if (form) {
                EXPECT_TRUE(form->Installing());
                form->cmdAddService_Click();
            }
            return answer;
        }
        ui::frmMain* form = nullptr;
    } toolkit;
    util::ScopedToolkit installed(toolkit);
    testsupport::WinePrefix prefix;
    prefix.placeDefault();
    PlainView view;
    // Set only once the view exists; until then MsgBox skips the click.
    toolkit.form = &view.form;
    view.form.cmdAddService_Click();
    EXPECT_EQ(toolkit.Boxes().size(), 3u) << "the confirmation and the two error boxes, once";
    // The running state is cleared although this install failed, so the button can be used again.
    EXPECT_FALSE(view.form.Installing());
}

}  // namespace
