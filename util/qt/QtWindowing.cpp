#include "util/qt/QtWindowing.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "util/line_breaks.h"
#include "util/qt/display_now.h"

namespace util {

namespace {

// An arrow over a box while the wait cursor is set; nothing otherwise.
class ArrowWhileBoxIsOpen {
public:
    ArrowWhileBoxIsOpen() : pushed_(QApplication::overrideCursor() != nullptr) {
        if (pushed_)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowWhileBoxIsOpen() {
        if (pushed_)
            QApplication::restoreOverrideCursor();
    }
    ArrowWhileBoxIsOpen(const ArrowWhileBoxIsOpen&) = delete;
    ArrowWhileBoxIsOpen& operator=(const ArrowWhileBoxIsOpen&) = delete;

private:
    bool pushed_;
};

}  // namespace

QtWindowing::QtWindowing(QWidget* owner, StatusSink statusLine, WhileWorking whileWorking)
    : owner_(owner), statusLine_(std::move(statusLine)), whileWorking_(std::move(whileWorking)) {}

BoxAnswer QtWindowing::MsgBox(const std::string& text, BoxStyle style, const std::string& title) {
    QMessageBox box(owner_);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(QString::fromStdString(title));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(WithLineFeeds(text)));

    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);  // Escape closes a box that offers OK alone
    switch (style) {
    case BoxStyle::OkCancelQuestion:
        box.setIcon(QMessageBox::Question);
        box.setEscapeButton(box.addButton(QMessageBox::Cancel));
        break;
    case BoxStyle::OkWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case BoxStyle::OkInformation:
        box.setIcon(QMessageBox::Information);
        break;
    }

    {
        ArrowWhileBoxIsOpen arrow;
        box.exec();
    }
    // The work goes on without the event loop: the box leaves the screen
    // and the hourglass is back at once.
    FlushDisplay();
    return box.clickedButton() == ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
}

void QtWindowing::SetPointer(Pointer pointer) {
    if (pointer == Pointer::Hourglass) {
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(Qt::WaitCursor);
        else
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    FlushDisplay();  // shown now, not when the work is over
}

void QtWindowing::SetStatusLine(const std::string& text) {
    if (statusLine_)
        statusLine_(QString::fromStdString(text));
}

void QtWindowing::ShowPanelProgress(std::size_t /*visited*/, std::size_t /*filled*/) { ShowWorking(); }

void QtWindowing::ShowWorking() {
    if (whileWorking_)
        whileWorking_();
}

}  // namespace util
