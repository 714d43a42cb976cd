// add-dhl-docs: the window. It takes nothing on its command line: not even
// the toolkit sees the arguments, so none of them changes what it does.
#include <QApplication>
#include <memory>

#include "app/startup_messages.h"
#include "ui/qt/DefaultFont.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/StatusBar.h"
#include "util/qt/QtWindowing.h"
#include "util/windowing.h"

int main(int /*argc*/, char* argv[]) {
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    auto startup = std::make_unique<app::StartupMessages>();
    QApplication application(toolkitArgc, toolkitArgv);
    startup.reset();
    // Lets a desktop match the running window to its entry (and icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("add-dhl-docs"));
    ui::UseDefaultFont();

    ui::MainWindow window;
    util::QtWindowing toolkit = ui::WindowingOf(window);
    util::ScopedToolkit installed(toolkit);

    window.show();
    return QApplication::exec();
}
