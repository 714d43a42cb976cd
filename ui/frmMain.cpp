/*
 * Reacts to the window's load, to path edits and to the two buttons, working on the controls
 * through view_. The path test sets the install button's state, and FirstFocus reads that state,
 * so Form_Load has to run before it. An install reports its outcome through the toolkit, and its
 * exceptions end in cmdAddService_Click.
 */
#include "ui/frmMain.h"

#include <exception>

#include "install/UPS.h"
#include "ui/Files_.h"
#include "util/MsgBox_.h"
#include "util/windowing.h"

namespace ui {

frmMain::frmMain(FormView& view) : view_(view) {}

void frmMain::Form_Load() {
    view_.SetTitle("Add DHL International Docs Service");
    view_.SetInstallCaption("Add DHL Intl Docs to Parcelon");
    view_.SetInstallEnabled(FileExists(view_.PathText()));
    // A start path that names no file is cleared, and FirstFocus then picks the path box.
    if (!view_.InstallEnabled())
        view_.SetPathText("");
}

void frmMain::txtPath_Change() { view_.SetInstallEnabled(FileExists(view_.PathText())); }

void frmMain::cmdAddService_Click() {
    if (installing_)
        return;
    installing_ = true;
    // Clears installing_ on every way out, even if a call in a handler throws. Declared outside
    // the try block, it holds the flag until the pointer has been reset.
    struct Done {
        bool& installing;
        ~Done() { installing = false; }
    } done{installing_};
    util::Windowing& toolkit = util::Toolkit();
    try {
        toolkit.SetPointer(util::Pointer::Hourglass);
        const std::string path = view_.PathText();
        if (install::InstallService(install::BuiltInService(), path)) {
            toolkit.MsgBox("'DHL International Documents' service was added successfully !",
                           util::BoxStyle::OkInformation, "Add Service");
            toolkit.SetStatusLine("Finished successfully !");
        } else {
            toolkit.SetStatusLine("Failed to add 'DHL International Documents' service...");
        }
    } catch (const std::exception& failure) {
        util::ReportError(failure.what(), "Failed to add the service...", "");
    } catch (...) {
        util::ReportError("Unknown error", "Failed to add the service...", "");
    }
    // Placed after the handlers so that the hourglass also goes away when the install fails.
    toolkit.SetPointer(util::Pointer::Default);
}

void frmMain::cmdCD_Click() {
    FileDialog& CD = view_.CD();
    std::string picked;
    try {
        CD.SetDialogTitle("Locate Parcelon.mdb");
        CD.SetFilter("Parcelon Database (Parcelon.mdb)|Parcelon.mdb");
        CD.ShowOpen();
        // A cancel is not treated apart: the dialog still holds the file
        // picked last in this run, or nothing yet.
        picked = CD.FileName();
    } catch (const std::exception&) {
        return;  // the path box keeps its text
    }
    // With nothing picked yet, a cancel empties the path box.
    view_.SetPathText(picked);
}

layout::Control frmMain::FirstFocus() const {
    return view_.InstallEnabled() ? layout::Control::cmdAddService : layout::Control::txtPath;
}

}  // namespace ui
