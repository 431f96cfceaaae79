/*
 * Keeps the app's push handlers and calls them from posted tasks when the test delivers a token or
 * message. Registering again replaces the earlier handler.
 */
#include "support/TestPush.h"

namespace nolvi::testing {

void TestPush::Initialize(TokenHandler onToken) {
    std::lock_guard lock(mutex_);
    initialized_ = true;
    onToken_ = std::move(onToken);
}

void TestPush::OnMessage(MessageHandler onMessage) {
    std::lock_guard lock(mutex_);
    onMessage_ = std::move(onMessage);
}

void TestPush::SetDispatcher(Dispatcher* dispatcher) {
    link_.Set(dispatcher);
    if (dispatcher) return;
    std::lock_guard lock(mutex_);
    onToken_ = nullptr;
    onMessage_ = nullptr;
    initialized_ = false;
}

bool TestPush::initialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

void TestPush::DeliverToken(const std::string& token) {
    link_.Post([this, token] {
        TokenHandler handler;
        {
            std::lock_guard lock(mutex_);
            // Looked up when the task runs, not when it was posted, so a handler set in between
            // still gets the token; with none set, the token is dropped.
            handler = onToken_;
        }
        if (handler) handler(token);
    });
}

void TestPush::DeliverMessage(const std::string& title, const std::string& body) {
    DeliverMessage(PushMessage{PushMessage::Notification{title, body}});
}

void TestPush::DeliverMessage(const PushMessage& message) {
    link_.Post([this, message] {
        MessageHandler handler;
        {
            std::lock_guard lock(mutex_);
            handler = onMessage_;
        }
        // Called on a copy outside the lock, so the handler may register a new one through
        // OnMessage without deadlock.
        if (handler) handler(message);
    });
}

}  // namespace nolvi::testing
