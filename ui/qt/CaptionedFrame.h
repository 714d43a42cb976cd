// A frame with its caption in a colour of its own. Styles take a group box's
// caption colour from the theme (Windows) or from the text colour that the
// controls inside would inherit, so the colour is handed to the style directly.
#pragma once

#include <QColor>
#include <QGroupBox>

namespace ui {

class CaptionedFrame : public QGroupBox {
    Q_OBJECT

public:
    CaptionedFrame(const QString& caption, QColor captionColor, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor captionColor_;
};

}  // namespace ui
