// The main window: the path of the Parcelon database, a browse button, the
// install button and a two-panel status bar.
#pragma once

#include <QWidget>

#include "ui/OpenFileDialog.h"

class QLineEdit;
class QPushButton;

namespace ui {
class CaptionedFrame;
class StatusBar;
}  // namespace ui

class frmMain : public QWidget {
    Q_OBJECT

public:
    // Builds the controls and runs the load handler; the window is shown by
    // the caller.
    explicit frmMain(QWidget* parent = nullptr);

    // The status bar `SBar`; panel 2 is the status line.
    ui::StatusBar& statusBar() { return *SBar; }

private:
    void Form_Load();
    void txtPath_Change();
    void cmdAddService_Click();
    void cmdCD_Click();

    // In the order in which the window holds them (later ones lie on top).
    ui::StatusBar* SBar;
    ui::OpenFileDialog CD;
    ui::CaptionedFrame* Frame1;
    QPushButton* cmdCD;
    QLineEdit* txtPath;
    QPushButton* cmdAddService;
};
