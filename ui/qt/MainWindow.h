// The main window on Qt Widgets: the controls of the layout, a thin view of
// the form's behaviour (frmMain), to which it forwards the toolkit's
// notifications.
#pragma once

#include <QWidget>

#include "ui/FormView.h"
#include "ui/frmMain.h"
#include "ui/qt/OpenFileDialog.h"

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

private:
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
};

}  // namespace ui
