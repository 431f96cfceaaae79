#pragma once

#include <string>

#include "platform/Notifications.h"
#include "platform/Platform.h"
#include "platform/qt/QtDispatchLink.h"

namespace nolvi {

// Push messaging of the desktop: a registration token made up for this run, and messages that
// only arrive through Deliver (tests, the simulator).
class QtPush : public Push, public NeedsDispatcher {
public:
    void Initialize(std::function<void(const std::string& token)> onToken) override;
    void OnMessage(std::function<void(const PushMessage& message)> onMessage) override;
    void SetDispatcher(Dispatcher* dispatcher) override { link_->Set(dispatcher); }

    // A message as the push service would hand it over; delivered on the main thread.
    void Deliver(const PushMessage& message);

private:
    std::function<void(const PushMessage&)> onMessage_;
    std::shared_ptr<QtDispatchLink> link_ = std::make_shared<QtDispatchLink>();
};

}  // namespace nolvi
