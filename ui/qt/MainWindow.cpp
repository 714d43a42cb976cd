#include "ui/qt/MainWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <iterator>
#include <limits>

#include "ui/qt/CaptionedFrame.h"
#include "ui/qt/StatusBar.h"
#include "ui/qt/WindowIcon.h"
#include "ui/qt/twips.h"

namespace ui {

namespace {

QPushButton* makeButton(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setAutoDefault(false);  // no button answers Enter
    button->setDefault(false);
    return button;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent),
      SBar(new StatusBar(this)),
      CD_(this),
      Frame1(new CaptionedFrame(QString::fromUtf8(layout::kFrame1Caption), Colour(layout::kFrame1CaptionColour), this)),
      cmdCD(makeButton(QString::fromUtf8(layout::kcmdCDCaption), Frame1)),
      txtPath(new QLineEdit(QString::fromUtf8(layout::kDefaultPath), Frame1)),
      cmdAddService(makeButton(QString(), this)),
      form_(*this) {
    setWindowIcon(WindowIcon());
    // A fixed window: nothing in it follows a change of size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(Pixels(layout::kClientWidth), Pixels(layout::kClientHeight));

    SBar->setObjectName(QStringLiteral("SBar"));
    SBar->setGeometry(PixelRect(layout::kSBar));
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(PixelRect(layout::kFrame1));
    cmdCD->setObjectName(QStringLiteral("cmdCD"));
    cmdCD->setGeometry(PixelRect(layout::kcmdCD));
    txtPath->setObjectName(QStringLiteral("txtPath"));
    txtPath->setGeometry(PixelRect(layout::ktxtPath));
    txtPath->setMaxLength(std::numeric_limits<int>::max());  // no limit of its own
    QPalette pathColours = txtPath->palette();
    pathColours.setColor(QPalette::Text, Colour(layout::ktxtPathTextColour));
    txtPath->setPalette(pathColours);
    cmdAddService->setObjectName(QStringLiteral("cmdAddService"));
    cmdAddService->setGeometry(PixelRect(layout::kcmdAddService));

    SBar->setFocusPolicy(Qt::NoFocus);
    Frame1->setFocusPolicy(Qt::NoFocus);
    for (std::size_t i = 1; i < std::size(layout::kTabOrder); ++i)
        setTabOrder(control(layout::kTabOrder[i - 1]), control(layout::kTabOrder[i]));

    connect(txtPath, &QLineEdit::textChanged, this, [this] { form_.txtPath_Change(); });
    connect(cmdAddService, &QPushButton::clicked, this, [this] { form_.cmdAddService_Click(); });
    connect(cmdCD, &QPushButton::clicked, this, [this] { form_.cmdCD_Click(); });

    form_.Form_Load();
    control(form_.FirstFocus())->setFocus();
}

void MainWindow::SetTitle(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

void MainWindow::SetInstallCaption(const std::string& caption) {
    cmdAddService->setText(QString::fromStdString(caption));
}

void MainWindow::SetInstallEnabled(bool enabled) { cmdAddService->setEnabled(enabled); }

bool MainWindow::InstallEnabled() const { return cmdAddService->isEnabled(); }

std::string MainWindow::PathText() const { return txtPath->text().toStdString(); }

void MainWindow::SetPathText(const std::string& text) { txtPath->setText(QString::fromStdString(text)); }

QWidget* MainWindow::control(layout::Control which) const {
    switch (which) {
    case layout::Control::cmdAddService:
        return cmdAddService;
    case layout::Control::txtPath:
        return txtPath;
    case layout::Control::cmdCD:
        return cmdCD;
    }
    return cmdAddService;
}

}  // namespace ui
