/*
 * Schedules and removes system reminders once the user has granted permission. Both public
 * requests go through WhenAuthorized, which runs the action at once or hands it to
 * requestAuthorization as the success callback. The authorized flag keeps the service's last
 * answer.
 */
#include "app/LocalNotificationsClass.h"

#include <utility>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Notifications.h"

namespace nolvi {

Notifications* LocalNotificationsClass::Service() const {
    return GetEngine().GetPlatform().notifications.get();
}

void LocalNotificationsClass::requestAuthorization(std::function<void()> success,
                                                   std::function<void()> failed) {
    Notifications* service = Service();
    // Without a service neither callback runs, so a caller must not count on getting an answer.
    if (!service) {
        Log::Warning("NotificationsManager: no notification service");
        return;
    }
    service->RequestAuthorization(
        [self = Ref<LocalNotificationsClass>(this), success = std::move(success),
         failed = std::move(failed)](bool granted, const std::string& error) {
            LocalNotificationsClass* me = self.Get();
            if (!me) return;
            // Set before the callbacks run, so an action that makes another request already sees
            // the new state.
            me->authorized = granted;
            if (granted) {
                Log::Info("NotificationsManager: Authorization granted");
                if (success) success();
            } else {
                Log::Info("NotificationsManager: User declined authorization: " + error);
                if (failed) failed();
            }
        });
}

void LocalNotificationsClass::WhenAuthorized(std::function<void()> action) {
    if (isAuthorized()) {
        action();
        return;
    }
    // Declined: the request that asked is dropped.
    requestAuthorization(std::move(action), nullptr);
}

void LocalNotificationsClass::ScheduleLocalNotification(const std::string& title,
                                                        const std::string& message, int inNrOfSecs,
                                                        int id) {
    // Filled in before the permission is known and copied into the action, as the answer may come
    // after this call has returned. The delay is passed on unchanged: time spent waiting for the
    // answer is not subtracted.
    LocalNotification request;
    request.id = id;
    request.title = title;
    request.body = message;
    request.smallIcon = kSmallIcon;
    request.fireAfterSeconds = inNrOfSecs;
    WhenAuthorized([self = Ref<LocalNotificationsClass>(this), request] {
        if (LocalNotificationsClass* me = self.Get()) me->Schedule(request);
    });
}

// Removal needs the permission too, so it can ask for it when none has been granted in this run.
void LocalNotificationsClass::UnscheduleLocalNotification(int id) {
    WhenAuthorized([self = Ref<LocalNotificationsClass>(this), id] {
        if (LocalNotificationsClass* me = self.Get()) me->Remove(id);
    });
}

// Only a service's grant gets here, so there is one.
void LocalNotificationsClass::Schedule(const LocalNotification& request) {
    // The result callback captures nothing, so it does not depend on this component's lifetime.
    Service()->Schedule(request, [](bool scheduled, const std::string& error) {
        if (scheduled)
            Log::Info("NotificationsManager: Notification scheduled succesfully!");
        else
            Log::Info("NotificationsManager: Notification could not be scheduled: " + error);
    });
}

void LocalNotificationsClass::Remove(int id) {
    Log::Info("NotificationsManager: Unscheduled notification with id: " + std::to_string(id));
    Service()->Remove(id);
}

}  // namespace nolvi
