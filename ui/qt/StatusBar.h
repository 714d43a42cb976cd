// The window's status bar: two sunken panels docked along the bottom edge.
// Panel 1 is fixed; panel 2 stretches and shows the status line.
#pragma once

#include <QWidget>

class QLabel;

namespace ui {

class StatusBar : public QWidget {
    Q_OBJECT

public:
    explicit StatusBar(QWidget* parent);

    // Panels are numbered from 1; texts are shown as plain text.
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* panel(int number) const;

    QLabel* panel1_;
    QLabel* panel2_;
};

}  // namespace ui
