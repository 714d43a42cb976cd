// The main window on Qt Widgets: the controls of the layout, a thin view of
// the form's behaviour (frmMain), to which it forwards the toolkit's
// notifications.
#pragma once

#include <QElapsedTimer>
#include <chrono>
#include <QWidget>

#include "ui/FormView.h"
#include "ui/frmMain.h"
#include "ui/qt/OpenFileDialog.h"
#include "util/qt/QtWindowing.h"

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
    // left its last text unpainted, and once the whole window.
    void CatchUpStatus();

protected:
    // While an install runs, a request to close waits for its end.
    void closeEvent(QCloseEvent* event) override;
    // While an install runs, input to anything but the open box is dropped.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdAddService_Clicked();
    void PaintStatus();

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
    bool closeWaits_ = false;
    QElapsedTimer lastStatusPaint_;
    std::chrono::nanoseconds lastStatusPaintTook_{0};
    bool statusBehind_ = false;
    bool redrawnWhileWorking_ = false;
};

// The windowing operations as the program wires them to `window`: boxes over
// it, the status line painted on it, long work catching up its painting.
util::QtWindowing WindowingOf(MainWindow& window);

}  // namespace ui
