#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/Notifications.h"
#include "platform/Platform.h"
#include "support/DispatcherLink.h"

namespace nolvi::testing {

// Push messaging driven by the test: tokens and messages are posted to the main thread.
class TestPush : public Push, public NeedsDispatcher {
public:
    using TokenHandler = std::function<void(const std::string& token)>;
    using MessageHandler = std::function<void(const PushMessage& message)>;

    void Initialize(TokenHandler onToken) override;
    void OnMessage(MessageHandler onMessage) override;
    // The engine going away forgets the app's handlers.
    void SetDispatcher(Dispatcher* dispatcher) override;

    bool initialized() const;
    void DeliverToken(const std::string& token);
    void DeliverMessage(const PushMessage& message);
    // A message with a notification part.
    void DeliverMessage(const std::string& title, const std::string& body);

private:
    DispatcherLink link_;
    mutable std::mutex mutex_;
    bool initialized_ = false;
    TokenHandler onToken_;
    MessageHandler onMessage_;
};

}  // namespace nolvi::testing
