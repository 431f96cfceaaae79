#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/Notifications.h"
#include "platform/Platform.h"
#include "platform/WallClock.h"
#include "platform/qt/QtDispatchLink.h"

class QTimer;

namespace nolvi {

// Local notifications of the desktop: authorised as a phone's user would. Pending requests are
// kept in a file, so that they survive the app as a phone's service keeps them, and each is
// logged when it falls due (while an app of this data folder runs; one that fell due while none
// ran is logged at the next start). Make it and use it on the Qt main thread.
class QtNotifications : public Notifications, public NeedsDispatcher {
public:
    struct Pending {
        LocalNotification request;
        std::int64_t dueUtcMillis = 0;
    };

    // file: where the pending requests live; empty keeps them in memory only.
    QtNotifications(std::filesystem::path file, std::shared_ptr<WallClock> clock);
    ~QtNotifications() override;

    void RequestAuthorization(AuthorizationDone done) override;
    void Schedule(const LocalNotification& notification, ScheduleDone done) override;
    void Remove(int id) override;
    void SetDispatcher(Dispatcher* dispatcher) override { link_->Set(dispatcher); }

    // Pending requests, soonest first.
    std::vector<Pending> PendingRequests() const;

private:
    void Load();
    bool Save() const;
    void FireDue();
    void Arm();

    std::filesystem::path file_;
    std::shared_ptr<WallClock> clock_;
    std::vector<Pending> pending_;  // soonest first
    std::unique_ptr<QTimer> timer_;
    std::shared_ptr<QtDispatchLink> link_ = std::make_shared<QtDispatchLink>();
};

}  // namespace nolvi
