#include "platform/qt/QtNotifications.h"

#include "platform/Log.h"

namespace nolvi {

void QtNotifications::RequestAuthorization(std::function<void(bool granted)> done) {
    Log::Info("Notifications: authorisation asked; granted");
    link_->Post([done = std::move(done)] {
        if (done) done(true);
    });
}

void QtNotifications::Schedule(const LocalNotification& n) {
    Log::Info("Notifications: #" + std::to_string(n.id) + " \"" + n.title + "\" scheduled in " +
              std::to_string(int(n.fireAfterSeconds)) + " s");
}

void QtNotifications::Remove(int id) {
    Log::Info("Notifications: #" + std::to_string(id) + " removed");
}

}  // namespace nolvi
