// The main window's behaviour, written once for every view: the load
// handler, the path test, the install button and the browse button. The view
// forwards its toolkit's notifications here; boxes, the pointer and the
// status line go through the windowing operations.
#pragma once

#include "ui/FormView.h"
#include "ui/frmMain_layout.h"

namespace ui {

class frmMain {
public:
    // Runs nothing yet: the view calls Form_Load once its controls hold
    // their start values, before it first shows the window.
    explicit frmMain(FormView& view);

    void Form_Load();
    void txtPath_Change();
    void cmdAddService_Click();
    void cmdCD_Click();

    // Where the focus starts when the window is first shown.
    layout::Control FirstFocus() const;

    // From the install click until its pointer is reset; a click meanwhile
    // (from a box's event loop) starts nothing.
    bool Installing() const { return installing_; }

private:
    FormView& view_;
    bool installing_ = false;
};

}  // namespace ui
