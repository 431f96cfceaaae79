#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Sockets.h"
#include "support/DispatcherLink.h"

namespace nolvi::testing {

class TestSockets;

// A websocket whose server is the test. Every event reaches the app through the dispatcher, so
// it runs at the start of the next frame, in the order the test caused it; so does the end of
// each send (onSent): Sent while open, an IO error when the socket was not open.
class TestWebSocket : public WebSocket, public std::enable_shared_from_this<TestWebSocket> {
public:
    struct Frame {
        std::string data;
        bool binary = false;
    };
    enum class State { Idle, Connecting, Open, Closed };

    TestWebSocket(std::shared_ptr<const DispatcherLink> link, const TestSockets* owner);

    void Connect(const std::string& url) override;
    void SendBinary(const std::string& bytes) override;
    void SendText(const std::string& text) override;
    // Closes at once (IsOpen turns false) and posts onClose(1000).
    void Close() override;
    bool IsOpen() const override;
    ReadyState GetReadyState() const override;

    // What the app did.
    std::string url() const;
    State state() const;
    // Frames sent while open, in order.
    std::vector<Frame> sent() const;
    void ClearSent();
    // Sends attempted while the socket was not open (a real socket drops them).
    int droppedSends() const;
    int connectCount() const;
    bool closedByClient() const;

    // The server side. Open and Send need a socket that is connecting or open.
    void ServerOpen();
    void ServerSend(const std::string& data, bool binary = false);
    void ServerError(const std::string& text);
    void ServerClose(int code = 1000);

    // The next `count` sends fail with this outcome (reported through onSent, not in sent()).
    void FailNextSends(int count, WebSocketSendResult::Outcome outcome,
                       const std::string& kind = "SocketError",
                       const std::string& message = "send failed");

    // The platform is going away: no more automatic opens.
    void Detach();
    // The app is gone: closed, callbacks cleared.
    void Orphan();

private:
    void PostEvent(std::function<void(TestWebSocket&)> event);
    void Opened();
    // Records one send and posts its completion.
    void Sent(const std::string& data, bool binary);

    std::shared_ptr<const DispatcherLink> link_;
    mutable std::mutex mutex_;
    const TestSockets* owner_;
    std::string url_;
    State state_ = State::Idle;
    std::vector<Frame> sent_;
    int dropped_ = 0;
    int connects_ = 0;
    bool closedByClient_ = false;
    int failCount_ = 0;
    WebSocketSendResult failure_;
};

}  // namespace nolvi::testing
