#include "ui/qt/MainWindow.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <functional>

#include "tests/ui_qt/qt_harness.h"
#include "tests/support/wine_prefix.h"
#include "ui/qt/StatusBar.h"

namespace {

// Started with the default database present, as the window is meant to be seen.
class LayoutTest : public ::testing::Test {
protected:
    LayoutTest() {
        uitest::App();
        prefix_.placeDefault();
        window_ = std::make_unique<ui::MainWindow>();
        window_->show();
        EXPECT_TRUE(uitest::WaitUntil([this] { return window_->isVisible(); }));
    }

    template <class T>
    T* control(const char* name) const {
        T* found = window_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QRect inWindow(const QWidget* widget) const {
        return QRect(widget->mapTo(window_.get(), QPoint(0, 0)), widget->size());
    }

    testsupport::WinePrefix prefix_;
    std::unique_ptr<ui::MainWindow> window_;
};

// Bounding rectangle of the pixels that `wanted` picks, empty when none.
QRect pixelsWhere(const QImage& image, const QRect& within, const std::function<bool(QColor)>& wanted) {
    QRect found;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (wanted(image.pixelColor(x, y)))
                found |= QRect(x, y, 1, 1);
    return found;
}

QRect pixelsOf(const QImage& image, QColor colour, const QRect& within) {
    return pixelsWhere(image, within, [colour](QColor c) { return c == colour; });
}

// Any trace of red ink, the smoothed edges of letters included.
bool reddish(QColor c) { return c.red() > c.green() + 24 && c.red() > c.blue() + 24; }

TEST_F(LayoutTest, EveryControlSitsWhereTheTwipsPutIt) {
    // Twips / 15, relative to the client area (txtPath and cmdCD to Frame1).
    EXPECT_EQ(window_->size(), QSize(393, 122));
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
    EXPECT_EQ(control<QWidget>("SBar")->geometry(), QRect(0, 105, 393, 17));
    EXPECT_EQ(control<QWidget>("Frame1")->geometry(), QRect(8, 8, 377, 49));
    EXPECT_EQ(control<QWidget>("cmdCD")->geometry(), QRect(344, 16, 25, 21));
    EXPECT_EQ(control<QWidget>("txtPath")->geometry(), QRect(8, 16, 337, 21));
    EXPECT_EQ(control<QWidget>("cmdAddService")->geometry(), QRect(88, 64, 209, 33));
    EXPECT_EQ(control<QWidget>("cmdCD")->parentWidget(), control<QWidget>("Frame1"));
    EXPECT_EQ(control<QWidget>("txtPath")->parentWidget(), control<QWidget>("Frame1"));
    // The path box ends one pixel inside the browse button, and lies over it.
    EXPECT_EQ(inWindow(control<QWidget>("txtPath")).right() - inWindow(control<QWidget>("cmdCD")).left(), 0);
    // Panel 1: 800 twips; panel 2: 4785 at this width.
    EXPECT_EQ(control<QLabel>("panel1")->geometry(), QRect(0, 0, 53, 17));
    EXPECT_EQ(control<QLabel>("panel2")->geometry(), QRect(53, 0, 319, 17));
}

TEST_F(LayoutTest, StartsWithItsTextsAndNoDefaultButton) {
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Add DHL International Docs Service"));
    EXPECT_EQ(control<QGroupBox>("Frame1")->title(), QStringLiteral("Parcelon database location:"));
    EXPECT_EQ(control<QLineEdit>("txtPath")->text(), QStringLiteral("C:\\Parcelon\\Parcelon.mdb"));
    EXPECT_EQ(control<QPushButton>("cmdCD")->text(), QStringLiteral("..."));
    EXPECT_EQ(control<QPushButton>("cmdAddService")->text(), QStringLiteral("Add DHL Intl Docs to Parcelon"));
    EXPECT_EQ(window_->statusBar().panelText(1), QStringLiteral("Status:"));
    EXPECT_EQ(window_->statusBar().panelText(2), QString());
    EXPECT_FALSE(window_->windowIcon().isNull());
    for (const char* name : {"cmdCD", "cmdAddService"}) {
        EXPECT_FALSE(control<QPushButton>(name)->isDefault()) << name;
        EXPECT_FALSE(control<QPushButton>(name)->autoDefault()) << name;
    }
    // No length limit of its own.
    auto* path = control<QLineEdit>("txtPath");
    const QString longText(40000, QLatin1Char('x'));
    path->setText(longText);
    EXPECT_EQ(path->text(), longText);
}

TEST_F(LayoutTest, FocusStartsOnTheInstallButtonAndTabsInOrder) {
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(uitest::WaitUntil([this] { return window_->isActiveWindow(); }));
    const char* const order[] = {"cmdAddService", "txtPath", "cmdCD", "cmdAddService", "txtPath"};
    for (const char* name : order) {
        EXPECT_EQ(QApplication::focusWidget(), control<QWidget>(name)) << "expected the focus on " << name;
        uitest::PressKey(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Enter on the path box presses no button.
    uitest::PressKey(control<QWidget>("txtPath"), Qt::Key_Return);
    uitest::PressKey(control<QWidget>("txtPath"), Qt::Key_Escape);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->statusBar().panelText(2), QString());
}

// Whatever has the focus, Enter and then Escape, each on its own, click no
// button and move no focus.
TEST_F(LayoutTest, EnterAndEscapeClickNoButtonInAnyFocusState) {
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(uitest::WaitUntil([this] { return window_->isActiveWindow(); }));
    int clicks = 0;
    for (const char* name : {"cmdAddService", "cmdCD"})
        QObject::connect(control<QPushButton>(name), &QPushButton::pressed, [&clicks] { ++clicks; });
    uitest::ModalDriver boxes;  // any box that opens fails the test
    for (const char* name : {"cmdAddService", "txtPath", "cmdCD"}) {
        control<QWidget>(name)->setFocus(Qt::TabFocusReason);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            uitest::PressKey(control<QWidget>(name), key);
            EXPECT_EQ(QApplication::focusWidget(), control<QWidget>(name)) << name << ", key " << key;
        }
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(LayoutTest, APictureOfTheWindowMatchesTheLayout) {
    ASSERT_TRUE(uitest::HaveRealFont());
    ASSERT_EQ(QApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
    const QImage picture = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(393, 122));

    // Each control's own picture is found at its place in the window's. Round
    // corners blend with what lies beneath, so the path box and the browse
    // button (which overlap) are compared inside their rims.
    for (const char* name : {"Frame1", "cmdAddService", "SBar", "txtPath", "cmdCD"}) {
        QWidget* widget = control<QWidget>(name);
        const int rim = (widget->objectName() == QLatin1String("txtPath") || widget->objectName() == QLatin1String("cmdCD")) ? 3 : 0;
        const QRect own = widget->rect().adjusted(rim, rim, -rim, -rim);
        EXPECT_TRUE(uitest::SamePicture(picture.copy(own.translated(inWindow(widget).topLeft())),
                                        widget->grab().toImage().copy(own)))
            << name << " is not drawn at " << inWindow(widget).x() << "," << inWindow(widget).y();
    }

    // The caption in dark red, above the path box with room to spare; the path in blue, inside its box.
    const QRect frame = inWindow(control<QWidget>("Frame1"));
    const QRect pathBox = inWindow(control<QWidget>("txtPath"));
    const QRect caption = pixelsOf(picture, QColor(128, 0, 0), picture.rect());
    ASSERT_FALSE(caption.isEmpty()) << "no pixel of the caption is dark red";
    EXPECT_TRUE(frame.contains(caption));
    const QRect ink = pixelsWhere(picture, frame, reddish);
    EXPECT_TRUE(ink.contains(caption));
    EXPECT_LT(ink.bottom(), pathBox.top() - 1) << "the caption touches the path box";
    const QRect path = pixelsOf(picture, QColor(0, 0, 255), picture.rect());
    ASSERT_FALSE(path.isEmpty()) << "no pixel of the path is blue";
    EXPECT_TRUE(pathBox.adjusted(1, 1, -1, -1).contains(path));
    // Text that is neither stays black-ish: "Status:" is drawn inside panel 1.
    const QRect panel1 = inWindow(control<QWidget>("panel1"));
    EXPECT_FALSE(pixelsOf(picture, QColor(0, 0, 0), panel1.adjusted(2, 2, -2, -2)).isEmpty());
}

}  // namespace
