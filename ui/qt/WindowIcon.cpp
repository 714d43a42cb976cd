#include "ui/qt/WindowIcon.h"

#include <QPainter>
#include <QPixmap>

namespace ui {

QIcon WindowIcon() {
    // Colours of the 16-colour palette only, and no smoothing, so that the
    // picture stays within it.
    const QColor brown(128, 128, 0);
    const QColor yellow(255, 255, 0);
    const QColor red(128, 0, 0);
    const QColor black(0, 0, 0);

    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(black);
    painter.setBrush(yellow);
    painter.drawRect(3, 8, 25, 20);                    // the box
    painter.setBrush(brown);
    painter.drawPolygon(QPolygon({{3, 8}, {9, 3}, {31, 3}, {28, 8}}));   // its lid
    painter.drawPolygon(QPolygon({{28, 8}, {31, 3}, {31, 23}, {28, 28}}));  // its side
    painter.fillRect(4, 15, 24, 3, red);               // the tape
    painter.fillRect(14, 9, 3, 19, red);
    painter.end();
    return QIcon(picture);
}

}  // namespace ui
