/*
 * Paints a group box with its caption in a chosen colour, leaving the rest of the drawing to the
 * style.
 */
#include "ui/CaptionedFrame.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace ui {

CaptionedFrame::CaptionedFrame(const QString& caption, QColor captionColor, QWidget* parent)
    : QGroupBox(caption, parent), captionColor_(captionColor) {}

void CaptionedFrame::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // Set after initStyleOption, which would overwrite it.
    option.textColor = captionColor_;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

}  // namespace ui
