/*
 * Copies the application's font, changes its size and sets it back.
 */
#include "ui/qt/DefaultFont.h"

#include <QApplication>
#include <QFont>

namespace ui {

void UseDefaultFont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
}

}  // namespace ui
