// Real Qt widgets under test: the one application object, waiting on the
// event loop, typing, and answering modal boxes and dialogs as a user would.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <ostream>

class QWidget;

// Readable values in test messages.
inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* out) { *out << s.width() << "x" << s.height(); }
inline void PrintTo(const QString& s, std::ostream* out) { *out << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << "{";
    for (const QString& s : list) {
        *out << " ";
        PrintTo(s, out);
    }
    *out << " }";
}

namespace uitest {

// The test program's application: the offscreen platform unless another is
// chosen, Qt's own dialogs (native ones cannot be driven) and the program's
// own font. Created on first use.
QApplication& App();

// Success only when a real font is installed; without one Qt draws every
// glyph as a box and says nothing.
::testing::AssertionResult HaveRealFont();

// Equal pictures, or the first pixel where they differ.
::testing::AssertionResult SamePicture(const QImage& actual, const QImage& expected);

// Runs the event loop until `done` holds, for a few seconds at most.
bool WaitUntil(const std::function<bool()>& done);

// One key press and release per character, sent to `widget`.
void TypeText(QWidget* widget, const QString& text);
void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Answers the modal windows that appear while it lives, one handler each, in
// order. A handler must close its window. A modal window with no handler left
// fails the test and is rejected, so that a test never hangs on a box.
class ModalDriver {
public:
    using Handler = std::function<void(QWidget*)>;

    ModalDriver();
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    ModalDriver& then(Handler handler);
    // Handlers not yet used.
    std::size_t pending() const { return handlers_.size(); }

private:
    void poll();

    QTimer timer_;
    std::deque<Handler> handlers_;
    bool busy_ = false;  // a handler that runs the event loop itself is not re-entered
};

}  // namespace uitest
