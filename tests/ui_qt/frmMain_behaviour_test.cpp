#include "ui/qt/MainWindow.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "tests/support/fixtures.h"
#include "tests/ui_qt/qt_harness.h"
#include "tests/support/wine_prefix.h"
#include "ui/qt/StatusBar.h"
#include "util/qt/QtWindowing.h"

namespace fs = std::filesystem;

namespace {

const QString kFailed = QStringLiteral("Failed to add 'DHL International Documents' service...");
const QString kFinished = QStringLiteral("Finished successfully !");
const QString kDefaultPath = QStringLiteral("C:\\Parcelon\\Parcelon.mdb");

// Reads the file in binary, so that a comparison covers every byte. A file that cannot be opened
// gives an empty string.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

QString qt(const fs::path& path) { return QString::fromStdString(path.string()); }

// The window as the program starts it, in a Wine prefix of its own, with the
// Qt windowing operations writing to its status bar.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() { uitest::App(); }
    ~WindowTest() override {
        // The cursor stack belongs to the application and outlives the window, so whatever a test
        // left on it is removed here.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    // The type parameter lets a test put in a toolkit that fails, with the rest of the start
    // unchanged.
    template <class Toolkit = util::QtWindowing>
    void start() {
        window_ = std::make_unique<ui::MainWindow>();
        // The toolkit is given the window as its parent and a sink that writes to it, so the
        // window has to exist first.
        toolkit_ = std::make_unique<Toolkit>(window_.get(), [this](const QString& text) { status(text); });
        installed_ = std::make_unique<util::ScopedToolkit>(*toolkit_);
        window_->show();
        ASSERT_TRUE(uitest::WaitUntil([this] { return window_->isVisible(); }));
    }
    // As the program wires it; `duringInstall` runs at the first text.
    void status(const QString& text) {
        // The hook is emptied before it runs, so it runs once even if it causes another status
        // text itself.
        if (duringInstall_)
            std::exchange(duringInstall_, {})();
        // Once set it stays set: a single text arriving after the window was hidden is enough to
        // show that the close came too early.
        closedBeforeAText_ = closedBeforeAText_ || !window_->isVisible();
        window_->ShowStatus(text);
    }
    bool closedBeforeAText_ = false;
    std::function<void()> duringInstall_;

    QLineEdit* path() const { return window_->findChild<QLineEdit*>(QStringLiteral("txtPath")); }
    QPushButton* install() const { return window_->findChild<QPushButton*>(QStringLiteral("cmdAddService")); }
    QPushButton* browse() const { return window_->findChild<QPushButton*>(QStringLiteral("cmdCD")); }
    // Panel 2 holds the changing text; panel 1 holds the fixed label "Status:".
    QString statusLine() const { return window_->statusBar().panelText(2); }

    testsupport::WinePrefix prefix_;
    testsupport::TempDir tmp_;
    // Members are destroyed in reverse order: the toolkit is uninstalled, then deleted, and only
    // then does the window go that its sink writes to. The prefix and the temporary folder outlast
    // all three.
    std::unique_ptr<ui::MainWindow> window_;
    std::unique_ptr<util::Windowing> toolkit_;
    std::unique_ptr<util::ScopedToolkit> installed_;
};

// ---- load and the path test ------------------------------------------------

TEST_F(WindowTest, WithTheDefaultFileTheWindowStartsReady) {
    prefix_.placeDefault();
    start();
    EXPECT_EQ(path()->text(), kDefaultPath);  // kept as written, not resolved
    EXPECT_TRUE(install()->isEnabled());
    EXPECT_EQ(window_->focusWidget(), install());
}

TEST_F(WindowTest, WithoutTheDefaultFileThePathIsEmptiedAndTheButtonDisabled) {
    start();
    // The default path is cleared at load when its file is missing, so the user starts with an
    // empty box and the focus in it.
    EXPECT_EQ(path()->text(), QString());
    EXPECT_FALSE(install()->isEnabled());
    EXPECT_EQ(window_->focusWidget(), path());
}

TEST_F(WindowTest, TypingEnablesTheButtonAtTheCharacterThatCompletesAFileName) {
    prefix_.placeDefault();
    testsupport::Touch(tmp_.path() / "Parcelon.mdb");
    // A folder whose name begins with the file's name. The path with one more "." is a prefix of
    // it, and must not pass for a match.
    fs::create_directories(tmp_.path() / "Parcelon.mdb.d");
    start();
    // Both forms of path are typed: a Unix path, and a Windows path that has to be resolved inside
    // the prefix.
    for (const QString& target : {qt(tmp_.path() / "Parcelon.mdb"), kDefaultPath}) {
        path()->clear();
        ASSERT_FALSE(install()->isEnabled());
        // Each proper prefix must leave the button off, folders included. The default path has 24
        // characters: "C:\Parcelon" at 11 is a folder and keeps it disabled, and only the 24th
        // character enables it.
        for (qsizetype typed = 1; typed <= target.size(); ++typed) {
            uitest::TypeText(path(), target.mid(typed - 1, 1));
            // Stops here if a key was lost, since the button would then be judged against the
            // wrong text.
            ASSERT_EQ(path()->text(), target.left(typed));
            EXPECT_EQ(install()->isEnabled(), typed == target.size()) << "after typing " << typed << " characters";
        }
        uitest::TypeText(path(), QStringLiteral("."));
        EXPECT_FALSE(install()->isEnabled()) << "one character past the name";
        uitest::PressKey(path(), Qt::Key_Backspace);
        EXPECT_TRUE(install()->isEnabled()) << "back at the name";
    }
}

TEST_F(WindowTest, FoldersHiddenFilesAndMissingFilesLeaveTheButtonDisabled) {
    testsupport::Touch(tmp_.path() / "Parcelon.mdb");
    testsupport::Touch(tmp_.path() / ".Parcelon.mdb");
    fs::create_directories(tmp_.path() / "Folder");
    start();
    const struct {
        fs::path path;
        bool enabled;
    } cases[] = {
        {tmp_.path() / "Parcelon.mdb", true}, {tmp_.path() / "Folder", false},
        {tmp_.path() / "Parcelon.mdb", true}, {tmp_.path() / ".Parcelon.mdb", false},
        {tmp_.path() / "Parcelon.mdb", true}, {tmp_.path() / "missing.mdb", false},
        {tmp_.path() / "Parcelon.mdb", true}, {fs::path(), false},
    };
    // A good file comes before each bad one, so each disabled result is a change the new path
    // caused and not a state left over from the row before.
    for (const auto& c : cases) {
        // setText raises the same change signal as typing, so the path test runs for each row.
        path()->setText(qt(c.path));
        EXPECT_EQ(install()->isEnabled(), c.enabled) << c.path;
    }
}

// ---- the install button ----------------------------------------------------

// A confirmation box, checked and answered.
uitest::ModalDriver::Handler confirm(QMessageBox::StandardButton answer) {
    // The handler runs while the box is open, and its click is what lets the install go on.
    return [answer](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("New DHL Service is Available!"));
        box->button(answer)->click();
    };
}

// Checks the icon and presses Ok. With a list given it also stores "title|text", so that one
// comparison covers both; the list must live until the box has been shown.
uitest::ModalDriver::Handler acknowledge(QMessageBox::Icon icon, QStringList* texts = nullptr) {
    return [icon, texts](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), icon);
        if (texts)
            *texts << box->windowTitle() + QLatin1Char('|') + box->text();
        box->button(QMessageBox::Ok)->click();
    };
}

TEST_F(WindowTest, ADeclinedConfirmationEndsInTheFailureTextAndTouchesNothing) {
    REQUIRE_SHARED();
    // A copy of a real database, so that the comparison of bytes has real content to protect.
    const fs::path database = prefix_.placeDefault(testsupport::sharedDir() / "fixtures/parcelon/Parcelon.mdb");
    start();
    const std::string before = bytesOf(database);
    uitest::ModalDriver boxes;
    // Queued before the click, because the click returns only when the handler has finished.
    boxes.then(confirm(QMessageBox::Cancel));
    install()->click();
    EXPECT_EQ(boxes.pending(), 0u);
    EXPECT_EQ(statusLine(), kFailed);
    EXPECT_EQ(window_->statusBar().panelText(1), QStringLiteral("Status:"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(install()->isEnabled());  // ready to try again
    EXPECT_EQ(bytesOf(database), before);
}

TEST_F(WindowTest, TheFileIsNotTestedAgainAtTheClick) {
    const fs::path database = prefix_.placeDefault();
    start();
    // Removing the file changes no text in the path box, so no new test runs and the button stays
    // enabled.
    fs::remove(database);
    EXPECT_TRUE(install()->isEnabled());
    uitest::ModalDriver boxes;
    boxes.then(confirm(QMessageBox::Cancel));
    install()->click();
    // A check at the click would have ended the handler before its question, leaving this answer
    // in the queue.
    EXPECT_EQ(boxes.pending(), 0u) << "InstallService was not asked";
    EXPECT_EQ(statusLine(), kFailed);
}

TEST_F(WindowTest, AFileThatIsNoDatabaseEndsInTheFailureTextAfterTheErrorBoxes) {
    prefix_.placeDefault();  // a few bytes of text
    start();
    QStringList errors;
    uitest::ModalDriver boxes;
    // Three boxes in this order: the question, then two warnings for one failed install.
    boxes.then(confirm(QMessageBox::Ok))
        .then(acknowledge(QMessageBox::Warning, &errors))
        .then(acknowledge(QMessageBox::Warning, &errors));
    install()->click();
    EXPECT_EQ(boxes.pending(), 0u);
    ASSERT_EQ(errors.size(), 2);
    // Only the fixed beginning is compared; the error's own wording follows it.
    for (const QString& error : errors)
        EXPECT_TRUE(error.startsWith(QStringLiteral("Process has failed !|Process has failed !\n\n"
                                                    "The following error has occurred:\n")))
            << error.toStdString();
    EXPECT_EQ(statusLine(), kFailed);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WindowTest, ASuccessfulRunShowsTheBoxFirstThenTheTextThenTheNormalCursor) {
    REQUIRE_SHARED();
    const fs::path database = prefix_.placeDefault(testsupport::sharedDir() / "fixtures/parcelon/Parcelon.mdb");
    start();
    QString statusWhileBoxOpen;
    bool arrowOverBox = false;
    QStringList shown;
    uitest::ModalDriver boxes;
    boxes.then(confirm(QMessageBox::Ok)).then([&](QWidget* modal) {
        // Read before the box is acknowledged, since the outcome text and the normal cursor come
        // only after it closes.
        statusWhileBoxOpen = statusLine();
        arrowOverBox = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::ArrowCursor;
        acknowledge(QMessageBox::Information, &shown)(modal);
    });
    install()->click();
    EXPECT_EQ(boxes.pending(), 0u);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Add Service|'DHL International Documents' service was added "
                                                "successfully !")});
    // The finished text must not be there yet while the success box is open.
    EXPECT_NE(statusWhileBoxOpen, kFinished);
    EXPECT_TRUE(arrowOverBox);
    EXPECT_EQ(statusLine(), kFinished);
    EXPECT_EQ(window_->statusBar().panelText(1), QStringLiteral("Status:"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(install()->isEnabled());  // the handler leaves the button alone
    // The real file now holds the service (read by mdbtools).
    int exitCode = 0;
    // The table is read by a separate tool, so the check does not rest on the code that wrote it.
    // The quotes around the searched name make it match a whole field and not part of a longer
    // one.
    const std::string master =
        testsupport::run("mdb-export " + testsupport::shellQuote(database.string()) + " Master", &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(master.find("\"DHL-INT-DOC\""), std::string::npos);
}

TEST_F(WindowTest, TheFailureTextReplacesWhatAFailedStepWrote) {
    REQUIRE_SHARED();
    prefix_.placeDefault(testsupport::sharedDir() / "fixtures/parcelon/Parcelon-notemplate.mdb");
    start();
    QString statusAtTheError;
    uitest::ModalDriver boxes;
    // The text of the step that failed is still in the panel while the error box is open, and is
    // replaced only afterwards. This failure raises one warning, where a file that is no database
    // raises two.
    boxes.then(confirm(QMessageBox::Ok)).then([&](QWidget* modal) {
        statusAtTheError = statusLine();
        acknowledge(QMessageBox::Warning)(modal);
    });
    install()->click();
    EXPECT_EQ(boxes.pending(), 0u);
    EXPECT_TRUE(statusAtTheError.startsWith(QStringLiteral("Adding service settings"))) << statusAtTheError.toStdString();
    EXPECT_EQ(statusLine(), kFailed);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Records each text panel 2 shows when it is painted while the install keeps
// the thread (no box open), and the pointer then.
class PaintsWhileWorking : public QObject {
public:
    // The panel must be a QLabel, because eventFilter casts it without a test. Qt drops the filter
    // when this object is destroyed.
    explicit PaintsWhileWorking(QWidget* panel) : panel_(panel) { panel->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An override cursor with no modal box open means the install is holding the thread.
        // Paints before the click, under a box or with an empty text are not counted.
        if (watched == panel_ && event->type() == QEvent::Paint && QApplication::overrideCursor() &&
            !QApplication::activeModalWidget() && !static_cast<QLabel*>(panel_)->text().isEmpty()) {
            texts << static_cast<QLabel*>(panel_)->text();
            // One paint under another cursor turns this false for good. It starts true, so it
            // means something only when texts is not empty.
            hourglass = hourglass && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        }
        // False lets the event go on to the label, which still has to paint itself.
        return false;
    }
    QStringList texts;
    bool hourglass = true;

private:
    QWidget* panel_;
};

TEST_F(WindowTest, TheStatusLineIsPaintedUnderTheHourglassWhileTheInstallKeepsTheThread) {
    REQUIRE_SHARED();
    prefix_.placeDefault(testsupport::sharedDir() / "fixtures/parcelon/Parcelon.mdb");
    start();
    // Created after start(), as the panel exists only with the window.
    PaintsWhileWorking paints(window_->findChild<QWidget*>(QStringLiteral("panel2")));
    uitest::ModalDriver boxes;
    boxes.then(confirm(QMessageBox::Ok)).then(acknowledge(QMessageBox::Information));
    install()->click();
    EXPECT_EQ(boxes.pending(), 0u);
    ASSERT_FALSE(paints.texts.isEmpty()) << "nothing was painted before the success box";
    // The first text painted is the one for step 0, so the user sees the work begin and not just
    // its later steps.
    EXPECT_TRUE(paints.texts.front().startsWith(QStringLiteral("Adding service settings 0 of "))) << paints.texts.front().toStdString();
    EXPECT_TRUE(paints.hourglass);
}

TEST_F(WindowTest, InputMadeDuringTheInstallIsDroppedAndACloseRequestWaitsForItsEnd) {
    REQUIRE_SHARED();
    // No panel to fill: after the confirmation no box opens, so nothing reads
    // the input queued during the work before the install has ended.
    prefix_.placeDefault(testsupport::sharedDir() / "fixtures/parcelon/Parcelon-nopanel.mdb");
    start();
    // Runs at the first status text, in the middle of the install. The events are posted, not
    // sent, so they wait in the queue as real input would; Qt takes ownership of each and deletes
    // it.
    duringInstall_ = [this] {
        const QPointF centre = QRectF(install()->rect()).center();
        // Press and release together make a click on the install button, which would start a
        // second run if it were delivered later.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(install(), new QMouseEvent(type, centre, install()->mapToGlobal(centre),
                                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(path(), new QKeyEvent(type, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
        // A close request has to be kept while the mouse and key input is thrown away.
        QCoreApplication::postEvent(window_.get(), new QCloseEvent);
    };
    uitest::ModalDriver boxes;  // a second confirmation would be an unexpected box
    boxes.then(confirm(QMessageBox::Ok));
    install()->click();
    // Checked at each status text of the run, so it shows that the window was still open up to the
    // last one.
    EXPECT_FALSE(closedBeforeAText_) << "the close did not wait for the install";
    // Keeps the event loop going for 300 ms, so that input merely delayed, and not dropped, would
    // still arrive and show in the checks below.
    for (QDeadlineTimer settle(300); !settle.hasExpired();)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(boxes.pending(), 0u);
    // This database ends in the failure text without an error box, so the confirmation is the only
    // box expected.
    EXPECT_EQ(statusLine(), kFailed);
    EXPECT_EQ(path()->text(), kDefaultPath) << "keys typed during the install were replayed afterwards";
    EXPECT_FALSE(window_->isVisible()) << "the close request was lost";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Fails at the first hourglass, as a failing toolkit call would cut the
// handler short; everything else is the real Qt toolkit.
class FailingHourglass : public util::QtWindowing {
public:
    using util::QtWindowing::QtWindowing;
    void SetPointer(util::Pointer pointer) override {
        // Thrown before the base class is reached, so the toolkit never sets the hourglass itself.
        // Other pointers pass through, and the reset still works.
        if (pointer == util::Pointer::Hourglass)
            throw std::runtime_error("The pointer cannot be set.");
        QtWindowing::SetPointer(pointer);
    }
};

TEST_F(WindowTest, AFailureThatCutsTheHandlerShortIsReportedAndTheCursorReset) {
    prefix_.placeDefault();
    start<FailingHourglass>();
    QApplication::setOverrideCursor(Qt::WaitCursor);  // so that the reset shows
    QStringList errors;
    uitest::ModalDriver boxes;
    // No confirmation is queued: the handler fails before it asks.
    boxes.then(acknowledge(QMessageBox::Warning, &errors));
    install()->click();
    EXPECT_EQ(boxes.pending(), 0u);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Process has failed !|Failed to add the service...\n\n"
                                                 "The following error has occurred:\nThe pointer cannot be set.")});
    // The error is reported in the box alone; the status panel stays as empty as it was at the
    // start.
    EXPECT_EQ(statusLine(), QString()) << "no outcome text after a failure";
    // The reset removes even a wait cursor that the toolkit did not set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- the browse button -----------------------------------------------------

QFileDialog* asFileDialog(QWidget* modal) {
    // Gives null for any other widget after recording the failure. EXPECT is used because ASSERT
    // cannot return from a function that returns a value.
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    EXPECT_NE(dialog, nullptr) << "expected the open-file dialog";
    return dialog;
}

// Opens `folder` in the dialog, waits until it is read and returns the names listed.
QStringList listing(QFileDialog* dialog, const fs::path& folder) {
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    // The dialog's list shows a filtering proxy, and the model that reads the disk and reports
    // loaded folders lies behind it.
    auto* files = qobject_cast<QFileSystemModel*>(dialog->proxyModel()->sourceModel());
    if (!view || !files)
        throw std::logic_error("Qt's own file dialog is not in use");
    bool loaded = false;
    // Both sides are made canonical, so a folder reached through a symbolic link or spelled
    // differently still matches.
    const QString wanted = QFileInfo(qt(folder)).canonicalFilePath();
    // Connected before the folder is set, or a quick load could report itself before anyone
    // listens.
    QObject::connect(files, &QFileSystemModel::directoryLoaded, dialog,
                     [&](const QString& dir) { loaded = loaded || QFileInfo(dir).canonicalFilePath() == wanted; });
    dialog->setDirectory(qt(folder));
    EXPECT_TRUE(uitest::WaitUntil([&] { return loaded; })) << "the dialog never read " << folder;
    QStringList names;
    // Taken after the load, and counted through the view's own model, so the names are those left
    // by the filter.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    // Sorted, so that the result does not depend on the dialog's sort order.
    names.sort();
    return names;
}

QLineEdit* fileNameBox(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// Enters the whole path in the name box, so the file can be in another folder than the one shown,
// and need not exist.
void pick(QFileDialog* dialog, const QString& file) {
    fileNameBox(dialog)->setText(file);
    dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open)->click();
}

void cancel(QFileDialog* dialog) {
    dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
}

TEST_F(WindowTest, TheDialogListsOnlyFilesNamedExactlyParcelonMdb) {
    // On a case-sensitive file system these are five different files. A filter that ignored case
    // would list three of them.
    for (const char* name : {"Parcelon.mdb", "parcelon.mdb", "PARCELON.MDB", "Parcelon.mdb.bak", "Other.mdb"})
        testsupport::Touch(tmp_.path() / name);
    fs::create_directories(tmp_.path() / "Sub");
    start();
    QStringList listed;
    uitest::ModalDriver dialogs;
    dialogs.then([&](QWidget* modal) {
        QFileDialog* dialog = asFileDialog(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Locate Parcelon.mdb"));
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Parcelon Database (Parcelon.mdb)")});
        EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);  // not told to insist on an existing file
        EXPECT_EQ(fileNameBox(dialog)->text(), QString());     // no file name at the first use
        // Stored and compared after the dialog has closed, so that a wrong list does not keep
        // cancel() from running.
        listed = listing(dialog, tmp_.path());
        cancel(dialog);
    });
    browse()->click();
    EXPECT_EQ(dialogs.pending(), 0u);
    // Folders stay listed whatever the name filter says, so the user can still move through them.
    EXPECT_EQ(listed, QStringList({QStringLiteral("Parcelon.mdb"), QStringLiteral("Sub")}));
}

TEST_F(WindowTest, TheDialogShowsEachColumnsTextsWhole) {
    REQUIRE_SHARED();
    // A real database, so that the size column has a realistic text to fit.
    tmp_.copy(testsupport::sharedDir() / "fixtures/parcelon/Parcelon.mdb");
    start();
    uitest::ModalDriver dialogs;
    dialogs.then([&](QWidget* modal) {
        QFileDialog* dialog = asFileDialog(modal);
        ASSERT_NE(dialog, nullptr);
        // Also waits for the folder to be read; before that the columns have no texts to measure.
        ASSERT_EQ(listing(dialog, tmp_.path()), QStringList{QStringLiteral("Parcelon.mdb")});
        auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(details && details->isVisible()) << "the dialog opens in its detail view";
        // Row 0 is the file, as the line above made sure that nothing else is listed.
        const QModelIndex file = details->model()->index(0, 0, details->rootIndex());
        for (int column = 0; column < details->header()->count(); ++column) {
            const QString text = file.siblingAtColumn(column).data().toString();
            // The text, and the view's margins on either side of it.
            EXPECT_GE(details->header()->sectionSize(column), details->fontMetrics().horizontalAdvance(text) + 6)
                << "column " << column << " clips \"" << text.toStdString() << "\"";
        }
        cancel(dialog);
    });
    browse()->click();
    EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(WindowTest, APickFillsThePathAndACancelBringsBackThePickOrNothing) {
    const fs::path picked = tmp_.path() / "Parcelon.mdb";
    testsupport::Touch(picked);
    prefix_.placeDefault();
    start();
    ASSERT_EQ(path()->text(), kDefaultPath);

    // Cancel before any pick: the path box is emptied, the default path too.
    uitest::ModalDriver dialogs;
    dialogs.then([](QWidget* modal) { cancel(asFileDialog(modal)); });
    browse()->click();
    // The handler copies the dialog's file name into the path box even after a cancel, and before
    // any pick that name is empty.
    EXPECT_EQ(path()->text(), QString());
    EXPECT_FALSE(install()->isEnabled());

    // A pick fills the path and the test enables the button.
    dialogs.then([&](QWidget* modal) {
        QFileDialog* dialog = asFileDialog(modal);
        // Called for its wait alone: the folder is read before a file in it is picked.
        listing(dialog, tmp_.path());
        pick(dialog, qt(picked));
    });
    browse()->click();
    EXPECT_EQ(path()->text(), qt(picked));
    EXPECT_TRUE(install()->isEnabled());

    // The next use starts at that file; a cancel after a typed path brings the pick back.
    path()->setText(QStringLiteral("typed"));
    // Taken while the dialog is open and compared after it has closed.
    QString startedWith;
    QString startedIn;
    dialogs.then([&](QWidget* modal) {
        QFileDialog* dialog = asFileDialog(modal);
        startedWith = fileNameBox(dialog)->text();
        startedIn = dialog->directory().absolutePath();
        cancel(dialog);
    });
    browse()->click();
    // The dialog keeps the last pick and not the text typed into the path box, so it opens at that
    // file.
    EXPECT_EQ(startedWith, QStringLiteral("Parcelon.mdb"));
    EXPECT_EQ(startedIn, qt(tmp_.path()));
    // The cancel replaces "typed" with the earlier pick, and the path test then enables the button
    // again.
    EXPECT_EQ(path()->text(), qt(picked));
    EXPECT_TRUE(install()->isEnabled());
    EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(WindowTest, ATypedNameOfNoFileReachesThePathBoxAndDisablesTheButton) {
    // Never created, so only the dialog's tolerance of unknown names can bring this path through.
    const fs::path missing = tmp_.path() / "Missing.mdb";
    prefix_.placeDefault();
    start();
    uitest::ModalDriver dialogs;
    dialogs.then([&](QWidget* modal) { pick(asFileDialog(modal), qt(missing)); });
    browse()->click();
    EXPECT_EQ(dialogs.pending(), 0u);
    // The dialog accepts the name, and the form's own path test is what keeps the button disabled.
    EXPECT_EQ(path()->text(), qt(missing));
    EXPECT_FALSE(install()->isEnabled());
}

}  // namespace

// A request to close that comes while a box or the open-file dialog is up
// leaves it up for the user to answer; the window closes once the click's
// handler has returned.
TEST_F(WindowTest, ACloseRequestWhileABoxIsUpWaitsForTheAnswer) {
    REQUIRE_SHARED();
    struct Case {
        const char* name;
        int boxes;  // answered before the close: 0 the confirmation, 1 the success box
        bool browse;
    };
    for (const Case c : {Case{"the confirmation", 0, false}, Case{"the success box", 1, false},
                         Case{"the open-file dialog", 0, true}}) {
        SCOPED_TRACE(c.name);
        installed_.reset();  // the window before, closed
        prefix_.placeDefault(testsupport::sharedDir() / "fixtures/parcelon/Parcelon.mdb");
        start();
        bool stayedUp = false;
        const auto closeThenAnswer = [&](QWidget* modal) {
            QCoreApplication::postEvent(window_.get(), new QCloseEvent);
            for (QDeadlineTimer settle(200); !settle.hasExpired();)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            stayedUp = modal->isVisible() && window_->isVisible();
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->button(box->icon() == QMessageBox::Question ? QMessageBox::Cancel : QMessageBox::Ok)->click();
            else
                modal->close();
        };
        uitest::ModalDriver boxes;
        if (c.boxes == 1)
            boxes.then(confirm(QMessageBox::Ok));
        boxes.then(closeThenAnswer);
        (c.browse ? browse() : install())->click();
        EXPECT_EQ(boxes.pending(), 0u);
        EXPECT_TRUE(stayedUp) << "the close did not wait for the answer";
        EXPECT_TRUE(uitest::WaitUntil([this] { return !window_->isVisible(); })) << "the close request was lost";
    }
}
