/*
 * Swaps in a message handler for as long as an object lives: it queues ordinary messages, while a
 * fatal one ends the process at once. The destructor puts the earlier handler back and then sends
 * the queued warnings through it. The handler pointer and the queue belong to the whole process,
 * so only one object may live at a time.
 */
#include "app/startup_messages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace app {

namespace {

struct Held {
    QtMsgType type;
    QString message;
};

QtMessageHandler previous = nullptr;
std::vector<Held>& held() {
    static std::vector<Held> messages;
    return messages;
}

std::string WhatIsMissing() {
    const QByteArray x11 = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (x11.isEmpty() && wayland.isEmpty())
        return "no display is set (DISPLAY and WAYLAND_DISPLAY are empty)";
    return "the display \"" + (x11.isEmpty() ? wayland : x11).toStdString() + "\" cannot be opened";
}

// _Exit runs no destructors or exit handlers, hence the explicit flush before it.
void holdBack(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
    if (type != QtFatalMsg) {
        held().push_back({type, message});
        return;
    }
    std::fprintf(stderr,
                 "add-dhl-docs: the window cannot be shown: %s.\n"
                 "add-dhl-docs-cli does the same job from a terminal: add-dhl-docs-cli PATH\n",
                 WhatIsMissing().c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

StartupMessages::StartupMessages() { previous = qInstallMessageHandler(holdBack); }

StartupMessages::~StartupMessages() {
    qInstallMessageHandler(previous);
    // The exchange empties the queue before the loop. Debug and info messages are dropped, and
    // critical ones go out as warnings.
    for (const Held& message : std::exchange(held(), {})) {
        if (message.type == QtWarningMsg || message.type == QtCriticalMsg)
            qWarning("%s", qPrintable(message.message));
    }
}

}  // namespace app
