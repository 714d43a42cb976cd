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
    using WhileWorking = std::function<void()>;

    // Boxes are centred on `owner` (may be null); status texts go to
    // `statusLine`, which shows them as they come. `whileWorking` (may be
    // empty) is called now and then from long work that writes no text.
    QtWindowing(QWidget* owner, StatusSink statusLine, WhileWorking whileWorking = {});

    // Modal to the application, text shown as plain text (a path with `<` is
    // not markup). The arrow is shown over the box even while the wait
    // cursor is set, since the box wants a click.
    BoxAnswer MsgBox(const std::string& text, BoxStyle style, const std::string& title) override;
    // Shown at once. Repeated hourglasses do not stack: one reset restores
    // the default.
    void SetPointer(Pointer pointer) override;
    void SetStatusLine(const std::string& text) override;
    // The window shows no count: both call `whileWorking`, which paints
    // what is due (the status line's last text, what was uncovered).
    void ShowPanelProgress(std::size_t visited, std::size_t filled) override;
    void ShowWorking() override;

private:
    QPointer<QWidget> owner_;
    StatusSink statusLine_;
    WhileWorking whileWorking_;
};

}  // namespace util
