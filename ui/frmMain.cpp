#include "ui/frmMain.h"

#include <QLineEdit>
#include <QPushButton>
#include <exception>
#include <limits>

#include "install/UPS.h"
#include "ui/CaptionedFrame.h"
#include "ui/Files_.h"
#include "ui/StatusBar.h"
#include "ui/WindowIcon.h"
#include "ui/twips.h"
#include "util/MsgBox_.h"
#include "util/windowing.h"

namespace {

// Layout in twips; txtPath and cmdCD relative to Frame1, the rest to the
// client area.
constexpr int kClientWidth = 5895;
constexpr int kClientHeight = 1830;
constexpr int kStatusBarHeight = 255;
const QColor kDarkRed(128, 0, 0);
const QColor kBlue(0, 0, 255);

const char* const kDefaultPath = "C:\\Parcelon\\Parcelon.mdb";

QPushButton* makeButton(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setAutoDefault(false);  // no button answers Enter
    button->setDefault(false);
    return button;
}

}  // namespace

frmMain::frmMain(QWidget* parent)
    : QWidget(parent),
      SBar(new ui::StatusBar(this)),
      CD(this),
      Frame1(new ui::CaptionedFrame(QStringLiteral("Parcelon database location:"), kDarkRed, this)),
      cmdCD(makeButton(QStringLiteral("..."), Frame1)),
      txtPath(new QLineEdit(QString::fromUtf8(kDefaultPath), Frame1)),
      cmdAddService(makeButton(QString(), this)) {
    setWindowIcon(ui::WindowIcon());
    // A fixed window: nothing in it follows a change of size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(ui::Pixels(kClientWidth), ui::Pixels(kClientHeight));

    SBar->setObjectName(QStringLiteral("SBar"));
    SBar->setGeometry(ui::TwipsRect(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight));
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(ui::TwipsRect(120, 120, 5655, 735));
    cmdCD->setObjectName(QStringLiteral("cmdCD"));
    cmdCD->setGeometry(ui::TwipsRect(5160, 240, 375, 315));
    txtPath->setObjectName(QStringLiteral("txtPath"));
    txtPath->setGeometry(ui::TwipsRect(120, 240, 5055, 315));
    txtPath->setMaxLength(std::numeric_limits<int>::max());  // no limit of its own
    QPalette pathColours = txtPath->palette();
    pathColours.setColor(QPalette::Text, kBlue);
    txtPath->setPalette(pathColours);
    cmdAddService->setObjectName(QStringLiteral("cmdAddService"));
    cmdAddService->setGeometry(ui::TwipsRect(1320, 960, 3135, 495));

    // Keyboard order: install, path, browse, and round again.
    SBar->setFocusPolicy(Qt::NoFocus);
    Frame1->setFocusPolicy(Qt::NoFocus);
    setTabOrder(cmdAddService, txtPath);
    setTabOrder(txtPath, cmdCD);

    connect(txtPath, &QLineEdit::textChanged, this, &frmMain::txtPath_Change);
    connect(cmdAddService, &QPushButton::clicked, this, &frmMain::cmdAddService_Click);
    connect(cmdCD, &QPushButton::clicked, this, &frmMain::cmdCD_Click);

    Form_Load();
    (cmdAddService->isEnabled() ? static_cast<QWidget*>(cmdAddService) : txtPath)->setFocus();
}

void frmMain::Form_Load() {
    setWindowTitle(QStringLiteral("Add DHL International Docs Service"));
    cmdAddService->setText(QStringLiteral("Add DHL Intl Docs to Parcelon"));
    cmdAddService->setEnabled(FileExists(txtPath->text().toStdString()));
    if (!cmdAddService->isEnabled())
        txtPath->setText(QString());
}

void frmMain::txtPath_Change() { cmdAddService->setEnabled(FileExists(txtPath->text().toStdString())); }

void frmMain::cmdAddService_Click() {
    util::Windowing& toolkit = util::Toolkit();
    try {
        toolkit.SetPointer(util::Pointer::Hourglass);
        const std::string path = txtPath->text().toStdString();
        if (InstallService(BuiltInService(), path)) {
            toolkit.MsgBox("'DHL International Documents' service was added successfully !",
                           util::BoxStyle::OkInformation, "Add Service");
            toolkit.SetStatusLine("Finished successfully !");
        } else {
            toolkit.SetStatusLine("Failed to add 'DHL International Documents' service...");
        }
    } catch (const std::exception& failure) {
        ReportError(failure.what(), "Failed to add the service...", "");
    } catch (...) {
        ReportError("Unknown error", "Failed to add the service...", "");
    }
    toolkit.SetPointer(util::Pointer::Default);
}

void frmMain::cmdCD_Click() {
    try {
        CD.setDialogTitle(QStringLiteral("Locate Parcelon.mdb"));
        CD.setFilter(QStringLiteral("Parcelon Database (Parcelon.mdb)|Parcelon.mdb"));
        CD.showOpen();
    } catch (const std::exception&) {
        return;  // the path box keeps its text
    }
    // A cancel is not treated apart: the dialog still holds the file picked
    // last in this run, or nothing yet.
    txtPath->setText(CD.fileName());
}
