// The windowing operations on Qt 6 Widgets, for the window program.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "util/windowing.h"

class QWidget;

namespace util {

class QtWindowing : public Windowing {
public:
    using StatusSink = std::function<void(const QString&)>;

    // Boxes are centred on `owner` (may be null); status texts go to
    // `statusLine`, which shows them as they come.
    QtWindowing(QWidget* owner, StatusSink statusLine);

    // Modal to the application, text shown as plain text (a path with `<` is
    // not markup). The arrow is shown over the box even while the wait
    // cursor is set, since the box wants a click. When it returns, the box
    // is off the screen and `owner` drawn again.
    BoxAnswer MsgBox(const std::string& text, BoxStyle style, const std::string& title) override;
    // Shown at once. Repeated hourglasses do not stack: one reset restores
    // the default.
    void SetPointer(Pointer pointer) override;
    void SetStatusLine(const std::string& text) override;

private:
    QPointer<QWidget> owner_;
    StatusSink statusLine_;
};

}  // namespace util
