#pragma once

#include <functional>
#include <string>

#include "app/NotificationClass.h"

namespace nolvi {

class Notifications;
struct LocalNotification;

// The system's local notifications: reminders the system shows at their time, even with the
// app closed. The permission is asked for by the first request of a run (the service answers at
// once when the user granted it before) and after every decline.
class LocalNotificationsClass : public NotificationClass {
public:
    enum class NotificationTypes : int { None = 0, Events = 1 };

    static constexpr const char* kSmallIcon = "icon_notifications.png";

    // The user granted notifications in this run.
    bool authorized = false;

    bool isAuthorized() const override { return authorized; }
    void requestAuthorization(std::function<void()> success, std::function<void()> failed) override;
    void Init() override {}

    // One reminder inNrOfSecs from now; a declined permission drops it.
    void ScheduleLocalNotification(const std::string& title, const std::string& message,
                                   int inNrOfSecs, int id);
    // Removes the pending reminder of that id; an id with none changes nothing.
    void UnscheduleLocalNotification(int id);

private:
    Notifications* Service() const;
    // Runs at once when authorised, else after a grant.
    void WhenAuthorized(std::function<void()> action);
    void Schedule(const LocalNotification& request);
    void Remove(int id);
};

}  // namespace nolvi
