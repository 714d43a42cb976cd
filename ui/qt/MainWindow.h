// The main window on Qt Widgets: the controls of the layout, a thin view of
// the form's behaviour (frmMain), to which it forwards the toolkit's
// notifications.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <chrono>
#include <functional>

#include "ui/FormView.h"
#include "ui/frmMain.h"
#include "ui/qt/OpenFileDialog.h"
#include "util/qt/QtWindowing.h"
#include "util/qt/close_requests.h"

class QLineEdit;
class QPushButton;

namespace ui {

class CaptionedFrame;
class StatusBar;

class MainWindow : public QWidget, private FormView {
    Q_OBJECT

public:
    // Builds the controls and runs the load handler; the window is shown by
    // the caller.
    explicit MainWindow(QWidget* parent = nullptr);

    // The status bar `SBar`; panel 2 is the status line.
    StatusBar& statusBar() { return *SBar; }

    // Writes the status line. While the install keeps the thread it is
    // painted at once, texts that follow each other closely at a bounded
    // rate; otherwise at the next turn of the event loop.
    void ShowStatus(const QString& text);
    // Called now and then from long work: paints the status line if the rate
    // left its last text unpainted, and the whole window when it is due.
    void CatchUpStatus();

protected:
    // While a click is handled (the install, its boxes, the open-file
    // dialog), a request to close waits for the handler's end.
    void closeEvent(QCloseEvent* event) override;
    // While an install runs, input to anything but the open box is dropped.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdAddService_Clicked();
    // Runs a click's handler, then honours a close asked meanwhile.
    void Handle(const std::function<void()>& handler);
    void PaintStatus();
    // While the install keeps the thread: paints the whole window (what
    // another window uncovered, where a box lay) when the last such paint is
    // old enough; true when it painted.
    bool PaintWindowIfDue();

    void SetTitle(const std::string& title) override;
    void SetInstallCaption(const std::string& caption) override;
    void SetInstallEnabled(bool enabled) override;
    bool InstallEnabled() const override;
    std::string PathText() const override;
    void SetPathText(const std::string& text) override;
    FileDialog& CD() override { return CD_; }

    QWidget* control(layout::Control which) const;

    // In the order in which the window holds them (later ones lie on top).
    StatusBar* SBar;
    OpenFileDialog CD_;
    CaptionedFrame* Frame1;
    QPushButton* cmdCD;
    QLineEdit* txtPath;
    QPushButton* cmdAddService;
    frmMain form_;
    bool installing_ = false;  // from the click until its queued input is dropped
    int handlersRunning_ = 0;
    bool closeWaits_ = false;
    util::CloseRequests closeRequests_;  // those that a box blocks
    QElapsedTimer lastStatusPaint_;
    std::chrono::nanoseconds lastStatusPaintTook_{0};
    bool statusBehind_ = false;
    QElapsedTimer lastWindowPaint_;
};

// The windowing operations as the program wires them to `window`: boxes over
// it, the status line painted on it, long work catching up its painting.
util::QtWindowing WindowingOf(MainWindow& window);

}  // namespace ui
