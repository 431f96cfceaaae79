/*
 * Plans and removes the reminders of an event and starts both notification providers. Scheduling
 * turns the event's local start into delays in seconds from now and hands up to two requests to
 * the local provider, one under the event's id and one under its complement. Unscheduling relies
 * on the same id rule, so nothing about pending reminders is stored here.
 */
#include "app/NotificationsManager.h"

#include <cstdio>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace nolvi {

namespace {

// Whole seconds from now to the instant, the fraction cut off.
std::int64_t SecondsUntil(std::int64_t unixSeconds, const Clock& clock) {
    // Works in milliseconds so that the current fraction of a second counts: from 10.4 s to 12 s
    // is 1600 ms, which gives 1.
    return (unixSeconds * 1000 - clock.UtcMillis()) / 1000;
}

// "hh:mm:ss" on a 12-hour clock, without a marker: 19:00 is "07:00:00".
std::string TwelveHourTime(const LocalDateTime& t) {
    // Hours 0 and 12 both leave remainder 0 and must read 12.
    const int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, t.minute, t.second);
    return buf;
}

}  // namespace

void NotificationsManager::Awake() {
    ClaimInstance();
}

void NotificationsManager::OnDestroy() {
    ReleaseInstance();
}

void NotificationsManager::Start() {
    // A provider that is not set is skipped, and the other one still starts.
    if (LocalNotificationsClass* local = LocalNotificationsManager.Get()) local->Init();
    if (RemoteNotificationsClass* remote = RemoteNotificationsManager.Get()) remote->Init();
}

void NotificationsManager::DeclareWiring(WiringCheck& check) const {
    check.Reference("LocalNotificationsManager", LocalNotificationsManager);
    check.Reference("RemoteNotificationsManager", RemoteNotificationsManager);
}

void NotificationsManager::SchedulePredefineLocalNotification(
    LocalNotificationsClass::NotificationTypes type, int eventType, const std::string& eventName,
    const LocalDateTime& date, int id) {
    if (type != LocalNotificationsClass::NotificationTypes::Events) return;
    LocalNotificationsClass* local = LocalNotificationsManager.Get();
    if (!local) return;
    const Clock& clock = GetEngine().GetClock();
    const bool race = eventType == 1;

    // Spans between instants, so that a change of the clock's offset in between counts as the
    // hour it really is.
    const std::int64_t delay = SecondsUntil(date.ToUnix(clock), clock) - 1800;
    // With less than 30 minutes left, neither reminder is planned, as this returns before the
    // morning one too. Exactly 30 minutes gives a delay of 0 and passes.
    if (delay < 0) return;
    Log::Info("NotificationsManager: Request notification schedule with 30 mins before, in: " +
              std::to_string(delay) + " secs, with ID: " + std::to_string(id));
    local->ScheduleLocalNotification(race ? "Get ready to race" : "Get ready to ride",
                                     eventName + " is starting in 30 mins.",
                                     static_cast<int>(delay), id);

    // Days by their number in the year alone, as the reminders always were.
    const LocalDateTime now = LocalDateTime::At(clock.UtcSeconds(), clock);
    // No morning reminder for a start before 07:00, nor once it is 06:00 or later on the event's
    // day. For a 19:00 start seen at 05:00 that day, the two delays are 48600 and 3600 seconds,
    // barring an offset change.
    if (date.hour < 7 || (date.DayOfYear() == now.DayOfYear() && now.hour > 5)) return;
    LocalDateTime morning = date;
    morning.hour = 6;
    morning.minute = 0;
    morning.second = 0;
    const std::int64_t morningDelay = SecondsUntil(morning.ToUnix(clock), clock);
    Log::Info("NotificationsManager: Request notification schedule at 6:00 AM in that day, in: " +
              std::to_string(morningDelay) + " secs, with ID: " + std::to_string(id));
    local->ScheduleLocalNotification(race ? "Today's Race" : "Today's Group Ride",
                                     std::string("You have enrolled in a ") +
                                         (race ? "race" : "group ride") + " starting today at " +
                                         TwelveHourTime(date) + ".",
                                     static_cast<int>(morningDelay), MorningReminderId(id));
}

void NotificationsManager::UnscheduleLocalNotification(int id) {
    Log::Info("NotificationsManager: Request unschedule notification with id: " +
              std::to_string(id));
    LocalNotificationsClass* local = LocalNotificationsManager.Get();
    if (!local) return;
    // Both ids are always removed, because it is not recorded whether a morning reminder was
    // planned. For event 7 they are 7 and -8.
    local->UnscheduleLocalNotification(id);
    local->UnscheduleLocalNotification(MorningReminderId(id));
}

}  // namespace nolvi
