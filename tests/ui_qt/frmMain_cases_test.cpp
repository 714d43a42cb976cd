// The table of cases every view runs, on the Qt window: real widgets, the Qt
// windowing operations, boxes and the dialog answered as a user would.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "tests/support/fixtures.h"
#include "tests/support/form_cases.h"
#include "tests/ui_qt/qt_harness.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/StatusBar.h"
#include "util/qt/QtWindowing.h"

namespace {

using util::BoxAnswer;
using util::BoxStyle;

// Only the icon is read. Question and information map to their own styles, and any other icon, or
// none at all, counts as a warning.
BoxStyle StyleOf(const QMessageBox& box) {
    switch (box.icon()) {
    case QMessageBox::Question:
        return BoxStyle::OkCancelQuestion;
    case QMessageBox::Information:
        return BoxStyle::OkInformation;
    default:
        return BoxStyle::OkWarning;
    }
}

// Plays one case against a real MainWindow by finding its widgets by object name. window_ is null
// until Start has run, so Start has to come before the other calls.
class QtDriver : public formcases::FormDriver {
public:
    // Override cursors belong to the application and stack up, so one left by a case would still
    // be there for the next. Each restore removes one, hence the loop.
    ~QtDriver() override {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    void Start() override {
        // The order matters: the toolkit is built from the window, then installed. Members are
        // destroyed in reverse, so the toolkit is uninstalled before it and the window go.
        window_ = std::make_unique<ui::MainWindow>();
        toolkit_ = std::make_unique<util::QtWindowing>(ui::WindowingOf(*window_));
        installed_ = std::make_unique<util::ScopedToolkit>(*toolkit_);
        window_->show();
        ASSERT_TRUE(uitest::WaitUntil([this] { return window_->isVisible(); }));
    }
    std::string Path() override { return control<QLineEdit>("txtPath")->text().toStdString(); }
    bool InstallEnabled() override { return control<QPushButton>("cmdAddService")->isEnabled(); }
    std::string StatusLine() override { return window_->statusBar().panelText(2).toStdString(); }
    bool PointerIsDefault() override { return QApplication::overrideCursor() == nullptr; }

    void SetPath(const std::string& text) override {
        control<QLineEdit>("txtPath")->setText(QString::fromStdString(text));
    }
    // The handler is queued before the click, because the dialog runs inside click() and must be
    // answered from there. An empty file name presses Cancel.
    void Browse(const std::string& file) override {
        uitest::ModalDriver dialogs;
        dialogs.then([&file](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << "expected the open-file dialog";
            QDialogButtonBox::StandardButton button = QDialogButtonBox::Cancel;
            if (!file.empty()) {
                // fileNameEdit and buttonBox are object names inside Qt's own file dialog, which
                // App() selects by turning native dialogs off.
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(file));
                button = QDialogButtonBox::Open;
            }
            dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(button)->click();
        });
        control<QPushButton>("cmdCD")->click();
        // A handler still pending means that the button opened no dialog.
        EXPECT_EQ(dialogs.pending(), 0u);
    }
    std::vector<formcases::Box> Install(const std::vector<BoxAnswer>& answers) override {
        std::vector<formcases::Box> shown;
        uitest::ModalDriver boxes;
        // Four handlers more than answers, so that extra boxes are recorded and answered OK. With
        // one answer, box 0 gets it and boxes 1 to 4 get OK; a sixth box would fail the test in
        // ModalDriver.
        for (std::size_t i = 0; i < answers.size() + 4; ++i)
            boxes.then([&shown, answer = i < answers.size() ? answers[i] : BoxAnswer::Ok](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr) << "expected a message box";
                shown.push_back({StyleOf(*box), box->windowTitle().toStdString()});
                box->button(answer == BoxAnswer::Ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
            });
        control<QPushButton>("cmdAddService")->click();
        return shown;
    }

private:
    template <class T>
    T* control(const char* name) const {
        // The search covers nested children and matches type as well as name, so a control of
        // another class is reported as missing too. Throwing lets callers use the pointer
        // unchecked.
        T* found = window_->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            throw std::logic_error(std::string("the window has no ") + name);
        return found;
    }

    std::unique_ptr<ui::MainWindow> window_;
    std::unique_ptr<util::QtWindowing> toolkit_;
    std::unique_ptr<util::ScopedToolkit> installed_;
};

class FormCases : public ::testing::TestWithParam<formcases::Case> {
protected:
    // Qt needs its application object before the first widget is created.
    FormCases() { uitest::App(); }
};

TEST_P(FormCases, OnTheQtWindow) {
    if (formcases::NeedsShared(GetParam()))
        REQUIRE_SHARED();
    // A factory is passed, and building a driver opens no window yet; that happens in Start.
    formcases::Run(GetParam(), [] { return std::make_unique<QtDriver>(); });
}

INSTANTIATE_TEST_SUITE_P(Table, FormCases, ::testing::ValuesIn(formcases::Cases()), formcases::CaseName());

}  // namespace
