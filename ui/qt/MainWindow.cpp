#include "ui/qt/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <limits>
#include <utility>

#include "ui/qt/CaptionedFrame.h"
#include "ui/qt/StatusBar.h"
#include "ui/qt/WindowIcon.h"
#include "ui/qt/twips.h"
#include "util/qt/display_now.h"

namespace ui {

namespace {

// While the install keeps the thread, the status line is painted at most this
// often (the Master step writes a text for each column).
constexpr std::chrono::nanoseconds kStatusPaintInterval = std::chrono::milliseconds(1);
// And the whole window this often, so that what another window uncovered
// is drawn again soon (the event loop, which would draw it, does not run).
constexpr std::chrono::milliseconds kWindowPaintInterval{100};

bool IsInput(const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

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
      form_(*this),
      closeRequests_(*this, [this] {
          if (handlersRunning_ > 0)
              closeWaits_ = true;
      }) {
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
    connect(cmdAddService, &QPushButton::clicked, this, [this] { Handle([this] { cmdAddService_Clicked(); }); });
    connect(cmdCD, &QPushButton::clicked, this, [this] { Handle([this] { form_.cmdCD_Click(); }); });

    form_.Form_Load();
    control(form_.FirstFocus())->setFocus();
}

void MainWindow::cmdAddService_Clicked() {
    if (installing_)
        return;
    installing_ = true;
    qApp->installEventFilter(this);
    form_.cmdAddService_Click();
    // What the user did while the hourglass showed is still queued: read it
    // all and let it go, so that no click starts a second install.
    util::SyncDisplay();
    QApplication::processEvents();
    qApp->removeEventFilter(this);
    installing_ = false;
    lastStatusPaint_.invalidate();
    lastStatusPaintTook_ = {};
    statusBehind_ = false;
    lastWindowPaint_.invalidate();
}

void MainWindow::Handle(const std::function<void()>& handler) {
    ++handlersRunning_;
    handler();
    if (--handlersRunning_ == 0 && std::exchange(closeWaits_, false))
        close();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!IsInput(*event))
        return false;
    // Input reaches a box's window first, then the box's controls.
    const QWidget* box = QApplication::activeModalWidget();
    if (!box)
        return true;
    if (watched == static_cast<QObject*>(box->windowHandle()))
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    return !(target && (target == box || box->isAncestorOf(target)));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (handlersRunning_ == 0) {
        QWidget::closeEvent(event);
        return;
    }
    closeWaits_ = true;
    event->ignore();
}

void MainWindow::ShowStatus(const QString& text) {
    SBar->setPanelText(2, text);
    if (!installing_)
        return;  // the event loop paints it
    // Of texts close together, one whenever painting has taken no more than
    // a tenth of the time since the last paint; one left behind is painted
    // by CatchUpStatus.
    const std::chrono::nanoseconds interval = std::max(kStatusPaintInterval, 10 * lastStatusPaintTook_);
    const bool due = !lastStatusPaint_.isValid() ||
                     std::chrono::nanoseconds(lastStatusPaint_.nsecsElapsed()) >= interval;
    statusBehind_ = !due;
    if (PaintWindowIfDue())
        statusBehind_ = false;
    else if (due)
        PaintStatus();
}

void MainWindow::CatchUpStatus() {
    if (!installing_)
        return;
    if (PaintWindowIfDue())
        statusBehind_ = false;
    if (std::exchange(statusBehind_, false))
        PaintStatus();
}

bool MainWindow::PaintWindowIfDue() {
    if (lastWindowPaint_.isValid() && std::chrono::milliseconds(lastWindowPaint_.elapsed()) < kWindowPaintInterval)
        return false;
    lastWindowPaint_.start();
    repaint();
    util::FlushDisplay();
    return true;
}

void MainWindow::PaintStatus() {
    lastStatusPaint_.start();
    SBar->repaint();
    util::FlushDisplay();
    lastStatusPaintTook_ = std::chrono::nanoseconds(lastStatusPaint_.nsecsElapsed());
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

util::QtWindowing WindowingOf(MainWindow& window) {
    return util::QtWindowing(
        &window, [&window](const QString& text) { window.ShowStatus(text); }, [&window] { window.CatchUpStatus(); });
}

}  // namespace ui
