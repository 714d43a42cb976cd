// add-dhl-docs: the window. It takes nothing on its command line: not even
// the toolkit sees the arguments, so none of them changes what it does.
#include <QApplication>

#include "ui/qt/DefaultFont.h"
#include "ui/qt/StatusBar.h"
#include "ui/qt/MainWindow.h"
#include "util/qt/QtWindowing.h"
#include "util/windowing.h"

int main(int /*argc*/, char* argv[]) {
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    QApplication application(toolkitArgc, toolkitArgv);
    ui::UseDefaultFont();

    ui::MainWindow window;
    util::QtWindowing toolkit(&window, [&window](const QString& text) { window.statusBar().setPanelText(2, text); });
    util::ScopedToolkit installed(toolkit);

    window.show();
    return QApplication::exec();
}
