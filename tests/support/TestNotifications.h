#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Notifications.h"
#include "platform/Platform.h"
#include "support/DispatcherLink.h"

namespace nolvi::testing {

// Records local notifications. Every answer is posted to the main thread.
class TestNotifications : public Notifications, public NeedsDispatcher {
public:
    void RequestAuthorization(AuthorizationDone done) override;
    void Schedule(const LocalNotification& notification, ScheduleDone done) override;
    void Remove(int id) override;
    void SetDispatcher(Dispatcher* dispatcher) override { link_.Set(dispatcher); }

    // What the user answers to the authorization request, and the service's reason for a
    // decline.
    bool grantAuthorization = true;
    std::string declineError = "The user denied notifications";
    // Not empty: every schedule fails with this error text (and nothing becomes pending).
    std::string scheduleError;

    // Every Schedule and Remove call, in order.
    std::vector<LocalNotification> scheduled() const;
    std::vector<int> removed() const;
    // Scheduled and not removed since (by id).
    std::vector<LocalNotification> pending() const;
    int authorizationRequests() const;

private:
    DispatcherLink link_;
    mutable std::mutex mutex_;
    std::vector<LocalNotification> scheduled_;
    std::vector<int> removed_;
    std::vector<LocalNotification> pending_;
    int authorizationRequests_ = 0;
};

}  // namespace nolvi::testing
