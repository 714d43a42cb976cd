/*
 * Runs the Qt toolkit against real message boxes, cursors and a status sink. A box blocks its
 * caller until it is closed, so the fixture's show() first queues a handler with a ModalDriver,
 * then calls MsgBox; the handler reads the open box into a Shown and closes it in the way the test
 * chose. The override cursor belongs to the whole application, so the fixture clears it after each
 * test. Status texts are collected in a list for comparison.
 */
#include "util/qt/QtWindowing.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>

#include "tests/ui_qt/qt_harness.h"

namespace {

using util::BoxAnswer;
using util::BoxStyle;
using util::Pointer;

// What a box showed, read while it was open.
struct Shown {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    Qt::WindowModality modality = Qt::NonModal;
    // True only while an override cursor is set and has the arrow shape, so a box under the
    // application's ordinary pointer reads as false.
    bool arrowOverBox = false;
};

class QtWindowingTest : public ::testing::Test {
protected:
    // status_ is declared after toolkit_, so it is not yet built when the lambda is handed over.
    // That works because the lambda touches it only when a status text arrives.
    QtWindowingTest() : toolkit_(nullptr, [this](const QString& text) { status_ << text; }) { uitest::App(); }
    ~QtWindowingTest() override {
        // Override cursors form a stack, so one restore may not be enough. Clearing them all keeps
        // a test that stopped halfway from affecting the next.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    // Shows a box, reads what it shows and closes it with `close`.
    BoxAnswer show(BoxStyle style, const std::string& text, const std::function<void(QMessageBox*)>& close,
                   Shown* shown = nullptr) {
        uitest::ModalDriver driver;
        driver.then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // A failed ASSERT returns from this lambda only, not from the test.
            ASSERT_NE(box, nullptr);
            if (shown) {
                shown->icon = box->icon();
                shown->buttons = box->standardButtons();
                shown->defaultButton = box->standardButton(box->defaultButton());
                shown->escapeButton = box->standardButton(box->escapeButton());
                shown->title = box->windowTitle();
                shown->text = box->text();
                shown->format = box->textFormat();
                shown->modality = box->windowModality();
                // Read while the box is open, because the wait cursor is back once MsgBox has
                // returned. The null test comes first: there may be no override cursor.
                shown->arrowOverBox = QApplication::overrideCursor() &&
                                      QApplication::overrideCursor()->shape() == Qt::ArrowCursor;
            }
            close(box);
        });
        const BoxAnswer answer = toolkit_.MsgBox(text, style, "Title");
        // Nothing left in the queue proves that the box appeared and the handler ran.
        EXPECT_EQ(driver.pending(), 0u);
        return answer;
    }

    static void click(QMessageBox* box, QMessageBox::StandardButton which) { box->button(which)->click(); }

    util::QtWindowing toolkit_;
    QStringList status_;
};

TEST_F(QtWindowingTest, EachStyleShowsItsIconAndButtons) {
    const struct {
        BoxStyle style;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        // With a single Ok button, Escape answers Ok; only the question has a Cancel to fall back
        // on.
        QMessageBox::StandardButton escape;
    } cases[] = {
        {BoxStyle::OkCancelQuestion, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
        {BoxStyle::OkWarning, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok},
        {BoxStyle::OkInformation, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok},
    };
    for (const auto& c : cases) {
        Shown shown;
        const BoxAnswer answer = show(c.style, "text", [](QMessageBox* box) { click(box, QMessageBox::Ok); }, &shown);
        EXPECT_EQ(answer, BoxAnswer::Ok);
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.buttons, c.buttons);
        EXPECT_EQ(shown.defaultButton, QMessageBox::Ok);
        EXPECT_EQ(shown.escapeButton, c.escape);
        EXPECT_EQ(shown.title, QStringLiteral("Title"));
        EXPECT_EQ(shown.modality, Qt::ApplicationModal);
    }
}

TEST_F(QtWindowingTest, OnlyOkAnswersTheConfirmationWithOk) {
    const auto confirm = [this](const std::function<void(QMessageBox*)>& close) {
        return show(BoxStyle::OkCancelQuestion, "Proceed?", close);
    };
    EXPECT_EQ(confirm([](QMessageBox* box) { click(box, QMessageBox::Ok); }), BoxAnswer::Ok);
    EXPECT_EQ(confirm([](QMessageBox* box) { click(box, QMessageBox::Cancel); }), BoxAnswer::Cancel);
    EXPECT_EQ(confirm([](QMessageBox* box) { uitest::PressKey(box, Qt::Key_Escape); }), BoxAnswer::Cancel);
    // Closing the window counts as the escape button, so it answers like Cancel.
    EXPECT_EQ(confirm([](QMessageBox* box) { box->close(); }), BoxAnswer::Cancel);
    // Enter takes the default button.
    EXPECT_EQ(confirm([](QMessageBox* box) { uitest::PressKey(box, Qt::Key_Return); }), BoxAnswer::Ok);
}

TEST_F(QtWindowingTest, TextIsPlainWithEveryCarriageReturnALineBreak) {
    Shown shown;
    show(BoxStyle::OkWarning, "Headline\r\rThe following error has occurred:\r<b>C:\\a&b</b>\r\nend\n",
         [](QMessageBox* box) { click(box, QMessageBox::Ok); }, &shown);
    // Each "\r" becomes one "\n", so "\r\r" gives an empty line, while the pair "\r\n" gives one
    // break and not two. A lone "\n" stays.
    EXPECT_EQ(shown.text, QStringLiteral("Headline\n\nThe following error has occurred:\n<b>C:\\a&b</b>\nend\n"));
    // With Qt's automatic format the <b> in a path or message could be taken for markup and vanish
    // from the text.
    EXPECT_EQ(shown.format, Qt::PlainText);
}

TEST_F(QtWindowingTest, TheHourglassIsOneSettingAndTheArrowShowsOverBoxes) {
    toolkit_.SetPointer(Pointer::Hourglass);
    // The second call must not push a second override cursor: the single Default below has to
    // remove the hourglass completely.
    toolkit_.SetPointer(Pointer::Hourglass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    Shown shown;
    show(BoxStyle::OkInformation, "done", [](QMessageBox* box) { click(box, QMessageBox::Ok); }, &shown);
    EXPECT_TRUE(shown.arrowOverBox);
    // The arrow was for the box alone; the hourglass is back after it.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    toolkit_.SetPointer(Pointer::Default);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Without the hourglass a box leaves the pointer alone.
    show(BoxStyle::OkInformation, "done", [](QMessageBox* box) { click(box, QMessageBox::Ok); }, &shown);
    EXPECT_FALSE(shown.arrowOverBox);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(QtWindowingTest, StatusTextsReachTheSinkUnchanged) {
    toolkit_.SetStatusLine("Adding service settings 1 of 66");
    // The bytes are UTF-8 for "ü" and "ß". The literal is split before "e" because a hex escape
    // takes in every hex digit that follows, and "\x9fe" would be one number.
    toolkit_.SetStatusLine("Gr\xc3\xbc\xc3\x9f" "e <b>");
    // An empty text is passed on as well, so the list ends up with three entries.
    toolkit_.SetStatusLine("");
    EXPECT_EQ(status_, QStringList({QStringLiteral("Adding service settings 1 of 66"), QStringLiteral("Grüße <b>"),
                                    QString()}));
}

}  // namespace
