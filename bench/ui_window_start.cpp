// The window's start until shown, against an empty Qt window's:
//   ui_window_start main|empty
// Starts the toolkit, shows frmMain (or an empty QWidget), waits until the
// window is exposed, prints the milliseconds from the start of main, exits.
// scripts/bench.sh times both from outside, whole processes, in turn.
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>
#include <cstring>
#include <iostream>
#include <memory>

#include "ui/qt/DefaultFont.h"
#include "ui/qt/MainWindow.h"

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    const bool empty = argc == 2 && std::strcmp(argv[1], "empty") == 0;
    if (argc != 2 || (!empty && std::strcmp(argv[1], "main") != 0)) {
        std::cerr << "usage: ui_window_start main|empty\n";
        return 2;
    }
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
    std::unique_ptr<QWidget> window;
    if (empty) {
        window = std::make_unique<QWidget>();
    } else {
        ui::UseDefaultFont();
        window = std::make_unique<ui::MainWindow>();
    }
    window->show();
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    std::cout << (empty ? "empty" : "main") << " shown after " << clock.nsecsElapsed() / 1000 << " us\n";
    return 0;
}
