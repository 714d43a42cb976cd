/*
 * Places two label panels side by side and reaches them by number. Both text methods go through
 * panel, which throws std::out_of_range for a number other than 1 or 2. The panels get their
 * geometry in resizeEvent, from the layout's twips and the bar's current size.
 */
#include "ui/qt/StatusBar.h"

#include <QLabel>
#include <algorithm>
#include <stdexcept>

#include "ui/qt/twips.h"

namespace ui {

namespace {

QLabel* makePanel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(2);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

}  // namespace

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent), panel1_(makePanel(this, QString::fromUtf8(layout::kPanel1Text))), panel2_(makePanel(this, QString())) {
    panel1_->setObjectName(QStringLiteral("panel1"));
    panel2_->setObjectName(QStringLiteral("panel2"));
}

void StatusBar::setPanelText(int number, const QString& text) { panel(number)->setText(text); }

QString StatusBar::panelText(int number) const { return panel(number)->text(); }

QLabel* StatusBar::panel(int number) const {
    if (number == 1)
        return panel1_;
    if (number == 2)
        return panel2_;
    throw std::out_of_range("the status bar has panels 1 and 2 only, not " + std::to_string(number));
}

void StatusBar::resizeEvent(QResizeEvent* /*event*/) {
    const int first = Pixels(layout::kPanel1Width);
    // In a bar narrower than 2550 twips (800 + 1440 + 310) the minimum wins, and panel 2 takes up
    // the room at the right end.
    const int second = std::max(Pixels(layout::kPanel2MinWidth), width() - first - Pixels(layout::kStatusBarRightEnd));
    panel1_->setGeometry(0, 0, first, height());
    panel2_->setGeometry(first, 0, second, height());
}

}  // namespace ui
