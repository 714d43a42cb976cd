// The file test per keystroke against Qt's own handling of a keystroke:
//   ui_keystroke [PATH] [KEYSTROKES]
// Types KEYSTROKES characters (default 2000) into a plain QLineEdit and into
// frmMain's path box (whose change handler runs FileExists), and calls
// FileExists on PATH (default: a file of its own) as often; prints the mean
// microseconds of each. Key events go through QApplication::sendEvent, as the
// toolkit delivers them.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "ui/qt/DefaultFont.h"
#include "ui/Files_.h"
#include "ui/qt/MainWindow.h"

namespace {

// Mean microseconds per keystroke typed into `box`, the box emptied between rounds.
double typeInto(QLineEdit& box, int keystrokes) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < keystrokes; ++i) {
        if (i % 40 == 0) box.clear();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&box, &press);
        QApplication::sendEvent(&box, &release);
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1000.0 / keystrokes;
}

double fileTest(const std::string& path, int calls) {
    QElapsedTimer clock;
    clock.start();
    int found = 0;
    for (int i = 0; i < calls; ++i) found += ui::FileExists(path) ? 1 : 0;
    const double us = static_cast<double>(clock.nsecsElapsed()) / 1000.0 / calls;
    if (found != 0 && found != calls) std::cerr << "ui_keystroke: the file test changed its answer\n";
    return us;
}

}  // namespace

int main(int argc, char** argv) {
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
    ui::UseDefaultFont();
    const std::filesystem::path own = std::filesystem::temp_directory_path() / "ui_keystroke_Parcelon.mdb";
    std::ofstream(own) << "x";
    const std::string path = argc > 1 ? argv[1] : own.string();
    const int keystrokes = argc > 2 ? std::stoi(argv[2]) : 2000;

    QLineEdit plain;
    plain.show();
    ui::MainWindow window;
    window.show();
    QApplication::processEvents();
    auto* txtPath = window.findChild<QLineEdit*>(QStringLiteral("txtPath"));
    if (!txtPath) {
        std::cerr << "ui_keystroke: frmMain has no txtPath\n";
        return 1;
    }
    typeInto(plain, 200);  // warm-up
    const double qt = typeInto(plain, keystrokes);
    const double test = fileTest(path, keystrokes);
    const double ours = typeInto(*txtPath, keystrokes);
    std::printf("keystroke in a plain QLineEdit: %.1f us\nFileExists: %.1f us (%.2f of a keystroke)\n"
                "keystroke in frmMain's path box (file test included): %.1f us\n",
                qt, test, test / qt, ours);
    std::filesystem::remove(own);
    return 0;
}
