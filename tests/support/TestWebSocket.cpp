/*
 * Plays both the connection and the server of a websocket. Calls from the app change or record
 * state under the mutex, and what the app should hear is posted through the dispatcher link as an
 * event, which calls the matching callback with the mutex released. A connection goes from
 * Connecting to Open to Closed, and events check the state again when they run, since it may have
 * changed while they were queued.
 */
#include "support/TestWebSocket.h"

#include <gtest/gtest.h>

#include "support/TestSockets.h"

namespace nolvi::testing {

TestWebSocket::TestWebSocket(std::shared_ptr<const DispatcherLink> link, const TestSockets* owner)
    : link_(std::move(link)), owner_(owner) {}

// The event holds a weak pointer, so a queued event does not keep the socket alive and is skipped
// once the socket is gone.
void TestWebSocket::PostEvent(std::function<void(TestWebSocket&)> event) {
    link_->Post([weak = weak_from_this(), event = std::move(event)] {
        if (auto self = weak.lock()) event(*self);
    });
}

void TestWebSocket::Opened() {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Connecting) return;  // closed, or opened already
        state_ = State::Open;
    }
    // Called after the lock is released, because the handler may send at once and std::mutex
    // cannot be locked twice by one thread.
    if (onOpen) onOpen();
}

void TestWebSocket::Connect(const std::string& url) {
    bool autoOpen = false;
    {
        std::lock_guard lock(mutex_);
        url_ = url;
        // Accepted from any state, so a socket can connect again. Recorded frames and the drop
        // count carry over.
        state_ = State::Connecting;
        closedByClient_ = false;
        ++connects_;
        autoOpen = owner_ && owner_->autoOpen;
    }
    if (autoOpen) PostEvent([](TestWebSocket& s) { s.Opened(); });
}

void TestWebSocket::Sent(const std::string& data, bool binary) {
    WebSocketSendResult result;
    {
        std::lock_guard lock(mutex_);
        // Tested before the planned failures, so a send on a socket that is not open does not use
        // one up: after FailNextSends(2, ...), a send while connecting reports IoError and 2
        // failures remain.
        if (state_ != State::Open) {
            ++dropped_;
            result = {WebSocketSendResult::Outcome::IoError, "InvalidOperation",
                      "the socket is not open"};
        } else if (failCount_ > 0) {
            --failCount_;
            result = failure_;
        } else {
            sent_.push_back({data, binary});
        }
    }
    // Posted for every outcome, so each send attempt gets its own completion. A recorded send
    // passes on the default-constructed result.
    PostEvent([result](TestWebSocket& s) {
        if (s.onSent) s.onSent(result);
    });
}

void TestWebSocket::SendBinary(const std::string& bytes) {
    Sent(bytes, true);
}

void TestWebSocket::SendText(const std::string& text) {
    Sent(text, false);
}

void TestWebSocket::FailNextSends(int count, WebSocketSendResult::Outcome outcome,
                                  const std::string& kind, const std::string& message) {
    std::lock_guard lock(mutex_);
    // Replaces what was left of an earlier call: 3 and then 1 means one failing send, not four.
    failCount_ = count;
    failure_ = {outcome, kind, message};
}

void TestWebSocket::Close() {
    {
        std::lock_guard lock(mutex_);
        // A second Close, or one before Connect, posts nothing. The state changes here and not in
        // the event, so a ServerClose already queued finds the socket closed and does not report a
        // second onClose.
        if (state_ != State::Connecting && state_ != State::Open) return;
        state_ = State::Closed;
        closedByClient_ = true;
    }
    PostEvent([](TestWebSocket& s) {
        if (s.onClose) s.onClose(1000);
    });
}

bool TestWebSocket::IsOpen() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Open;
}

WebSocket::ReadyState TestWebSocket::GetReadyState() const {
    std::lock_guard lock(mutex_);
    switch (state_) {
        case State::Idle:
            return ReadyState::Idle;
        case State::Connecting:
            return ReadyState::Connecting;
        case State::Open:
            return ReadyState::Open;
        case State::Closed:
            return ReadyState::Closed;
    }
    return ReadyState::Closed;
}

std::string TestWebSocket::url() const {
    std::lock_guard lock(mutex_);
    return url_;
}

TestWebSocket::State TestWebSocket::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::vector<TestWebSocket::Frame> TestWebSocket::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

void TestWebSocket::ClearSent() {
    std::lock_guard lock(mutex_);
    sent_.clear();
}

int TestWebSocket::droppedSends() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

int TestWebSocket::connectCount() const {
    std::lock_guard lock(mutex_);
    return connects_;
}

bool TestWebSocket::closedByClient() const {
    std::lock_guard lock(mutex_);
    return closedByClient_;
}

void TestWebSocket::ServerOpen() {
    if (state() != State::Connecting) {
        ADD_FAILURE() << "TestWebSocket::ServerOpen: the app is not connecting " << url();
        return;
    }
    // With an automatic open also queued, the first event opens the socket and the second finds it
    // no longer connecting, so onOpen runs once.
    PostEvent([](TestWebSocket& s) { s.Opened(); });
}

void TestWebSocket::ServerSend(const std::string& data, bool binary) {
    const State now = state();
    // Connecting is accepted because the open may already be queued ahead of this frame:
    // ServerOpen followed by ServerSend in one frame delivers onOpen, then onMessage.
    if (now != State::Connecting && now != State::Open) {
        ADD_FAILURE() << "TestWebSocket::ServerSend on a socket that is not open: " << url();
        return;
    }
    PostEvent([data, binary](TestWebSocket& s) {
        // A frame still in flight when the app closed the socket is dropped, as on the wire.
        if (s.IsOpen() && s.onMessage) s.onMessage(data, binary);
    });
}

void TestWebSocket::ServerError(const std::string& text) {
    PostEvent([text](TestWebSocket& s) {
        if (s.onError) s.onError(text);
    });
}

void TestWebSocket::ServerClose(int code) {
    // The state changes when the event runs, not at the call, so frames queued earlier still find
    // the socket open: ServerSend then ServerClose delivers the message before onClose.
    // closedByClient_ is left alone.
    PostEvent([code](TestWebSocket& s) {
        {
            std::lock_guard lock(s.mutex_);
            if (s.state_ != State::Connecting && s.state_ != State::Open) return;
            s.state_ = State::Closed;
        }
        if (s.onClose) s.onClose(code);
    });
}

void TestWebSocket::Orphan() {
    {
        std::lock_guard lock(mutex_);
        // A socket that never connected stays Idle instead of reading as Closed.
        if (state_ != State::Idle) state_ = State::Closed;
    }
    // Events already queued test their callback before calling it, so with these empty they no
    // longer reach the app.
    onOpen = nullptr;
    onMessage = nullptr;
    onError = nullptr;
    onClose = nullptr;
    onSent = nullptr;
}

void TestWebSocket::Detach() {
    std::lock_guard lock(mutex_);
    owner_ = nullptr;
}

}  // namespace nolvi::testing
