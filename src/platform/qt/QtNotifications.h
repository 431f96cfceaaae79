#pragma once

#include "platform/Notifications.h"
#include "platform/Platform.h"
#include "platform/qt/QtDispatchLink.h"

namespace nolvi {

// Local notifications of the desktop: authorised as a phone's user would, scheduled ones logged.
class QtNotifications : public Notifications, public NeedsDispatcher {
public:
    void RequestAuthorization(std::function<void(bool granted)> done) override;
    void Schedule(const LocalNotification& notification) override;
    void Remove(int id) override;
    void SetDispatcher(Dispatcher* dispatcher) override { link_->Set(dispatcher); }

private:
    std::shared_ptr<QtDispatchLink> link_ = std::make_shared<QtDispatchLink>();
};

}  // namespace nolvi
