/*
 * Runs real widgets inside a test program without a user. App() builds the single application
 * object on first use, and the helpers that need it call it themselves. Key presses are sent
 * straight to a widget, while WaitUntil turns the event loop until a condition holds. ModalDriver
 * works from a timer, which keeps firing inside the nested loop of a modal window and so can
 * answer a box while the call that opened it is still blocked.
 */
#include "tests/ui_qt/qt_harness.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QThread>

#include "ui/qt/DefaultFont.h"

namespace uitest {

namespace {

// Holds the handler that App() replaced, so that messages which are not filtered still reach it.
QtMessageHandler standardMessages = nullptr;

// The offscreen platform warns each time a window's size limits are set.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The whole text must match; a message that differs at all is passed on.
    if (message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (standardMessages)
        standardMessages(type, context, message);
}

}  // namespace

QApplication& App() {
    static QApplication* app = [] {
        // The platform is chosen while QApplication is constructed, so the variable has to be set
        // before that. A value already set is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        standardMessages = qInstallMessageHandler(quietMessages);
        // QApplication keeps references to argc and argv for its whole life, so they must not be
        // locals that end with this lambda.
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        auto* created = new QApplication(argc, argv);  // reachable to the end: Qt's globals outlive tests
        ui::UseDefaultFont();
        return created;
    }();
    return *app;
}

::testing::AssertionResult HaveRealFont() {
    App();
    if (QFontDatabase::families().isEmpty())
        return ::testing::AssertionFailure()
               << "no font is installed, so Qt draws boxes for every letter: install fonts-dejavu-core";
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    // A family may be listed and still lack letters, so both a glyph for P and a width above zero
    // for a whole word are required.
    if (!metrics.inFontUcs4('P') || metrics.horizontalAdvance(QStringLiteral("Parcelon")) <= 0)
        return ::testing::AssertionFailure() << "the font \"" << QFontInfo(font).family().toStdString()
                                             << "\" has no letters: install fonts-dejavu-core";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SamePicture(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ: " << actual.width() << "x" << actual.height()
                                             << " against " << expected.width() << "x" << expected.height();
    // Bringing both to one format makes the comparison one of colours, not of how each image
    // happens to be stored.
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != e.pixel(x, y))
                return ::testing::AssertionFailure()
                       << "first difference at " << x << "," << y << ": " << QColor(a.pixel(x, y)).name().toStdString()
                       << " against " << QColor(e.pixel(x, y)).name().toStdString();
    return ::testing::AssertionSuccess();
}

bool WaitUntil(const std::function<bool()>& done) {
    App();
    QDeadlineTimer deadline(10000);
    // The condition is tested before the deadline, so one that already holds returns true without
    // running any events, and one met in the last round still counts.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is waiting; the short sleep keeps the loop
        // from using a full processor.
        QThread::msleep(1);
    }
    return true;
}

void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    // sendEvent delivers directly and returns after the widget has handled the event, whether or
    // not it has the focus.
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // The key code is 0 and the character travels as the event's text, so "ab" makes four
        // events: press and release for a, then for b.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

ModalDriver::ModalDriver() {
    App();
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
}

ModalDriver::~ModalDriver() { timer_.stop(); }

ModalDriver& ModalDriver::then(Handler handler) {
    handlers_.push_back(std::move(handler));
    return *this;
}

// Called every 5 ms. It does nothing while no modal window is visible or while a handler is still
// running, since a handler that turns the event loop would otherwise be handed its own window
// again.
void ModalDriver::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (busy_ || !modal || !modal->isVisible())
        return;
    if (handlers_.empty()) {
        ADD_FAILURE() << "an unexpected modal window appeared: \"" << modal->windowTitle().toStdString() << "\"";
        // Closing the window ends its nested loop, so the blocked test can carry on and report the
        // failure.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    Handler handler = std::move(handlers_.front());
    handlers_.pop_front();
    busy_ = true;
    // A handler that returns with its window still open makes the next poll pass that same window
    // to the next handler.
    handler(modal);
    busy_ = false;
}

}  // namespace uitest
