#pragma once

#include <string>

#include "app/LocalDateTime.h"
#include "app/LocalNotificationsClass.h"
#include "app/RemoteNotificationsClass.h"
#include "app/Wiring.h"
#include "platform/Component.h"
#include "platform/SingleInstance.h"

namespace nolvi {

// The one way to the app's notifications: reminders of the events a rider signed up for (30
// minutes before the start and, for an event later in the day, at 06:00 of its day) and push
// messaging, through its two providers.
//
// Both reminders of an event are removed by the event's id. The morning reminder is pending
// under an id of its own, MorningReminderId(id): the bitwise complement of the event's id
// (-1 - id). Event ids are never negative, so it never meets another event's reminders, and
// a new schedule of the same event replaces each of its two reminders and nothing else.
class NotificationsManager : public Component,
                             public SingleInstance<NotificationsManager>,
                             public Wired {
public:
    Ref<LocalNotificationsClass> LocalNotificationsManager;
    Ref<RemoteNotificationsClass> RemoteNotificationsManager;

    static constexpr int MorningReminderId(int id) { return ~id; }

    // The reminders of one event. eventType 1 is a race, any other a group ride; date is the
    // event's start on the device's clock; id names the reminders for their removal. Only type
    // Events does anything.
    void SchedulePredefineLocalNotification(LocalNotificationsClass::NotificationTypes type,
                                            int eventType, const std::string& eventName,
                                            const LocalDateTime& date, int id);
    // Removes both reminders of the event with that id.
    void UnscheduleLocalNotification(int id);

    void DeclareWiring(WiringCheck& check) const override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace nolvi
