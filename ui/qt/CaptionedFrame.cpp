#include "ui/qt/CaptionedFrame.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

namespace ui {

CaptionedFrame::CaptionedFrame(const QString& caption, QColor captionColor, QWidget* parent)
    : QGroupBox(caption, parent), captionColor_(captionColor) {}

void CaptionedFrame::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // Some styles draw the caption in `textColor`, others in the window-text
    // colour of the option's palette; the controls inside keep their own.
    option.textColor = captionColor_;
    option.palette.setColor(QPalette::WindowText, captionColor_);
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

}  // namespace ui
