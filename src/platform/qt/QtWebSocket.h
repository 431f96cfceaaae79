#pragma once

#include <functional>
#include <memory>

#include "platform/Sockets.h"
#include "platform/qt/QtDispatchLink.h"

class QWebSocket;

namespace nolvi {

// A websocket client on QWebSocket. Its callbacks are posted through the engine's dispatcher and
// run at the start of a frame, on the main thread; none runs once this object is gone.
// Each send's end is posted the same way (onSent). Create through QtSockets (it must be owned by
// a std::shared_ptr).
class QtWebSocket : public WebSocket, public std::enable_shared_from_this<QtWebSocket> {
public:
    explicit QtWebSocket(std::shared_ptr<QtDispatchLink> link);
    ~QtWebSocket() override;
    QtWebSocket(const QtWebSocket&) = delete;
    QtWebSocket& operator=(const QtWebSocket&) = delete;

    void Connect(const std::string& url) override;
    void SendBinary(const std::string& bytes) override;
    void SendText(const std::string& text) override;
    void Close() override;
    bool IsOpen() const override;
    ReadyState GetReadyState() const override;

private:
    void Wire();
    void Deliver(std::function<void(QtWebSocket&)> fn);
    // Posts the end of one send: Sent when Qt took the bytes, else an IO error.
    void ReportSent(long long taken, bool empty);

    std::shared_ptr<QtDispatchLink> link_;
    std::unique_ptr<QWebSocket> socket_;
    bool wired_ = false;
};

}  // namespace nolvi
