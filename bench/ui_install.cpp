// An install through the window, as the program wires it, with every box
// answered OK by a timer as soon as it shows:
//   ui_install PATH
// For instruction counts beside the console's (scripts/window-progress.sh):
//   valgrind --tool=callgrind --toggle-collect='InstallService*' ui_install COPY.mdb
//   valgrind --tool=callgrind --toggle-collect='InstallService*' add-dhl-docs-cli --yes COPY.mdb
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <iostream>

#include "ui/qt/DefaultFont.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/StatusBar.h"
#include "util/qt/QtWindowing.h"
#include "util/windowing.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ui_install PATH\n";
        return 2;
    }
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
    ui::UseDefaultFont();
    ui::MainWindow window;
    util::QtWindowing toolkit = ui::WindowingOf(window);
    util::ScopedToolkit installed(toolkit);
    window.show();

    int boxes = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(1);
    window.findChild<QLineEdit*>(QStringLiteral("txtPath"))->setText(QString::fromLocal8Bit(argv[1]));
    window.findChild<QPushButton*>(QStringLiteral("cmdAddService"))->click();
    const QString status = window.statusBar().panelText(2);
    std::cout << boxes << " boxes answered; status line: " << status.toStdString() << "\n";
    return status == QLatin1String("Finished successfully !") ? 0 : 1;
}
