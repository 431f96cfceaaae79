/*
 * Plays the phone's notification service: each request is recorded and its outcome settled under
 * the mutex, then the answer is posted through the dispatcher link. scheduled_ and removed_ are
 * running logs, while pending_ holds what is currently set, at most one notification per id.
 */
#include "support/TestNotifications.h"

#include <algorithm>

namespace nolvi::testing {

void TestNotifications::RequestAuthorization(AuthorizationDone done) {
    std::string error;
    {
        std::lock_guard lock(mutex_);
        ++authorizationRequests_;
        if (!grantAuthorization) error = declineError;
    }
    // The answer is captured now, so changing grantAuthorization before the callback runs does not
    // alter it.
    link_.Post([done = std::move(done), granted = grantAuthorization, error] {
        if (done) done(granted, error);
    });
}

void TestNotifications::Schedule(const LocalNotification& notification, ScheduleDone done) {
    std::string error;
    {
        std::lock_guard lock(mutex_);
        // Logged before the outcome is known, so failed attempts appear in scheduled() too.
        scheduled_.push_back(notification);
        error = scheduleError;
        if (error.empty()) {
            // A new notification with a used id replaces the old one, as on the phones.
            std::erase_if(pending_, [&](const auto& n) { return n.id == notification.id; });
            pending_.push_back(notification);
        }
    }
    link_.Post([done = std::move(done), error] {
        if (done) done(error.empty(), error);
    });
}

void TestNotifications::Remove(int id) {
    std::lock_guard lock(mutex_);
    // Logged even when no pending notification has this id.
    removed_.push_back(id);
    std::erase_if(pending_, [&](const auto& n) { return n.id == id; });
}

std::vector<LocalNotification> TestNotifications::scheduled() const {
    std::lock_guard lock(mutex_);
    return scheduled_;
}

std::vector<int> TestNotifications::removed() const {
    std::lock_guard lock(mutex_);
    return removed_;
}

std::vector<LocalNotification> TestNotifications::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

int TestNotifications::authorizationRequests() const {
    std::lock_guard lock(mutex_);
    return authorizationRequests_;
}

}  // namespace nolvi::testing
