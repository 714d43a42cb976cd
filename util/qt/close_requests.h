// The window manager's requests to close a window, seen even while a modal
// window blocks it: Qt then drops them without a word, and a program that
// honours a close once its box is answered must keep them itself. On X11
// only; elsewhere (the offscreen platform) Qt's close event is all there is.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

class QWidget;

namespace util {

class CloseRequests : public QAbstractNativeEventFilter {
public:
    // `requested` runs for each request to close `window`, before Qt's own
    // handling of it (which may then send the window a close event).
    CloseRequests(const QWidget& window, std::function<void()> requested);
    ~CloseRequests() override;
    CloseRequests(const CloseRequests&) = delete;
    CloseRequests& operator=(const CloseRequests&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    const QWidget& window_;
    std::function<void()> requested_;
    std::uint32_t protocols_ = 0;  // the X atoms WM_PROTOCOLS and WM_DELETE_WINDOW
    std::uint32_t deleteWindow_ = 0;
};

}  // namespace util
