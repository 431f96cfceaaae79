/*
 * Checks the reminders the app schedules for an event, their removal, the logging of push
 * messages, and the local time arithmetic behind the delays. One request for an event becomes up
 * to two notifications, 30 minutes before the start and at 06:00 that day; each asks for
 * permission and then goes to the service. The answers arrive on later frames, so tests step
 * frames before they look. The two reminders share one event id, the first as it is and the second
 * as its bitwise complement, which lets a removal find both. Delays count from the clock's now, so
 * tests set the clock and run in Berlin's zone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LocalDateTime.h"
#include "app/NotificationsManager.h"
#include "app/Wiring.h"
#include "backend/records/DateTime.h"
#include "support/Harness.h"
#include "support/LogCapture.h"
#include "support/MinimalPlatform.h"

namespace nolvi::testing {
namespace {

using Types = LocalNotificationsClass::NotificationTypes;

// "2026-01-15 14:00:00" (UTC) as Unix milliseconds.
std::int64_t UtcMillis(const char* text) {
    // The text must be a valid date, since the result is used unchecked. Parse yields seconds, the
    // clock takes milliseconds.
    return DateTime::Parse(text)->unix * 1000;
}

// A local date and time written as the device shows it.
LocalDateTime Local(int year, int month, int day, int hour, int minute, int second = 0) {
    return {year, month, day, hour, minute, second};
}

// The small icon is not listed here because ExpectRequests demands the same one of each request.
struct Expected {
    int id;
    std::string title;
    std::string body;
    // Counted from the moment of the request, not from midnight or the event.
    double fireAfterSeconds;
};

void ExpectRequests(const std::vector<LocalNotification>& got, const std::vector<Expected>& want) {
    // Must stop here on a difference, or the loop could read past the end of got. It leaves only
    // this function; the test that called it goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].id, want[i].id);
        EXPECT_EQ(got[i].title, want[i].title);
        EXPECT_EQ(got[i].body, want[i].body);
        EXPECT_EQ(got[i].smallIcon, "icon_notifications.png");
        // An exact comparison works because the delays are whole seconds.
        EXPECT_EQ(got[i].fireAfterSeconds, want[i].fireAfterSeconds);
    }
}

class NotificationsTest : public ::testing::Test {
protected:
    // The zone is set while the platform is prepared, before the app is built on it.
    AppHarness h{[](TestPlatform& p) { ASSERT_TRUE(p.clock().SetTimeZone("Europe/Berlin")); },
                 WithoutAccountStart()};

    void SetUp() override { h.StepFrames(1); }

    NotificationsManager& Manager() { return *NotificationsManager::instance; }
    TestNotifications& Service() { return h.platform().notifications(); }
    // Event type 1 is worded as a race; the other types used here, 0 and 2, as a group ride.
    void Schedule(int eventType, const std::string& name, const LocalDateTime& date, int id,
                  Types type = Types::Events) {
        Manager().SchedulePredefineLocalNotification(type, eventType, name, date, id);
        h.StepFrames(2);  // the authorization's and the schedule's answers
    }
};

TEST_F(NotificationsTest, TheManagerAndItsProvidersAreInTheScene) {
    // The tests reach the manager through this pointer, so nothing below makes sense without it.
    ASSERT_NE(NotificationsManager::instance, nullptr);
    EXPECT_NE(h.Find("MobileAPP/NotificationsManager/LocalNotifications"), nullptr);
    EXPECT_NE(Manager().LocalNotificationsManager.Get(), nullptr);
    EXPECT_NE(Manager().RemoteNotificationsManager.Get(), nullptr);
    // The first frame set up push messaging.
    EXPECT_TRUE(h.platform().push().initialized());
}

// Berlin in January is UTC+1 all day.
struct ReminderCase {
    const char* name;
    // One hour behind the Berlin time that the case's name speaks of.
    const char* nowUtc;
    LocalDateTime event;
    int eventType;
    // The reminder 30 minutes before comes first and the morning one second; the log check below
    // picks them by position.
    std::vector<Expected> reminders;
};

TEST(NotificationsReminderTest, RemindersOfAnEvent) {
    // In the first case it is 15:00: 18:30 tomorrow is 27.5 h away, 99000 s, and 06:00 is 15 h
    // away, 54000 s. The morning reminder needs a start at 07:00 or later and a 06:00 still ahead,
    // so asking at exactly 06:00 leaves it out. The other reminder is kept even with a delay of 0.
    // The hour in the text is on a 12-hour clock, so 19:00 reads 07:00:00.
    const std::vector<ReminderCase> cases = {
        {"19:00 tomorrow, asked at 15:00",
         "2026-01-15 14:00:00",
         Local(2026, 1, 16, 19, 0),
         0,
         {{42, "Get ready to ride", "Hill Climb is starting in 30 mins.", 99000},
          {~42, "Today's Group Ride",
           "You have enrolled in a group ride starting today at 07:00:00.", 54000}}},
        {"19:00 today, asked at 04:30",
         "2026-01-15 03:30:00",
         Local(2026, 1, 15, 19, 0),
         1,
         {{42, "Get ready to race", "Hill Climb is starting in 30 mins.", 50400},
          {~42, "Today's Race", "You have enrolled in a race starting today at 07:00:00.", 5400}}},
        {"19:00 today, asked at 05:59",
         "2026-01-15 04:59:00",
         Local(2026, 1, 15, 19, 0),
         1,
         {{42, "Get ready to race", "Hill Climb is starting in 30 mins.", 45060},
          {~42, "Today's Race", "You have enrolled in a race starting today at 07:00:00.", 60}}},
        {"19:00 today, asked at 06:00",
         "2026-01-15 05:00:00",
         Local(2026, 1, 15, 19, 0),
         1,
         {{42, "Get ready to race", "Hill Climb is starting in 30 mins.", 45000}}},
        {"06:45 tomorrow: no morning reminder",
         "2026-01-15 14:00:00",
         Local(2026, 1, 16, 6, 45),
         0,
         {{42, "Get ready to ride", "Hill Climb is starting in 30 mins.", 54900}}},
        {"07:00 tomorrow: the morning reminder too",
         "2026-01-15 14:00:00",
         Local(2026, 1, 16, 7, 0),
         2,
         {{42, "Get ready to ride", "Hill Climb is starting in 30 mins.", 55800},
          {~42, "Today's Group Ride",
           "You have enrolled in a group ride starting today at 07:00:00.", 54000}}},
        {"noon and one past noon on a 12-hour clock",
         "2026-01-15 14:00:00",
         Local(2026, 1, 16, 12, 15, 30),
         0,
         {{42, "Get ready to ride", "Hill Climb is starting in 30 mins.", 74730},
          {~42, "Today's Group Ride",
           "You have enrolled in a group ride starting today at 12:15:30.", 54000}}},
        {"13:05:09 tomorrow",
         "2026-01-15 14:00:00",
         Local(2026, 1, 16, 13, 5, 9),
         0,
         {{42, "Get ready to ride", "Hill Climb is starting in 30 mins.", 77709},
          {~42, "Today's Group Ride",
           "You have enrolled in a group ride starting today at 01:05:09.", 54000}}},
        {"exactly 30 minutes away",
         "2026-01-15 14:00:00",
         Local(2026, 1, 15, 15, 30),
         0,
         {{42, "Get ready to ride", "Hill Climb is starting in 30 mins.", 0}}},
        {"20 minutes away: nothing", "2026-01-15 14:00:00", Local(2026, 1, 15, 15, 20), 0, {}},
        {"started an hour ago: nothing", "2026-01-15 14:00:00", Local(2026, 1, 15, 14, 0), 0, {}},
        {"the same day of another year counts as today",
         "2026-01-15 14:00:00",
         Local(2027, 1, 15, 19, 0),
         0,
         {{42, "Get ready to ride", "Hill Climb is starting in 30 mins.", 31548600}}},
    };
    for (const ReminderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new app for each case, so that neither requests nor log lines of one case count in the
        // next.
        AppHarness run{
            [&](TestPlatform& p) { ASSERT_TRUE(p.clock().SetTimeZone("Europe/Berlin")); },
            WithoutAccountStart()};
        run.StepFrames(1);
        // Set after the first frame and right before the request, so the delays count from exactly
        // this instant.
        run.platform().clock().SetUtcMillis(UtcMillis(c.nowUtc));
        NotificationsManager::instance->SchedulePredefineLocalNotification(
            Types::Events, c.eventType, "Hill Climb", c.event, 42);
        run.StepFrames(2);
        ExpectRequests(run.platform().notifications().scheduled(), c.reminders);
        // Each request is logged with its delay and the event's id; nothing when none.
        std::vector<std::string> lines;
        // Matching the start of the line matters: the push provider's lines contain the same words
        // after "Remote" and would be caught by a plain search.
        for (const LogLine& l : run.logs())
            if (l.message.starts_with("NotificationsManager: ")) lines.push_back(l.message);
        std::vector<std::string> want;
        if (!c.reminders.empty()) {
            want.push_back(
                "NotificationsManager: Request notification schedule with 30 mins "
                "before, in: " +
                std::to_string(int(c.reminders[0].fireAfterSeconds)) + " secs, with ID: 42");
        }
        // The log names the event's id, 42, for the morning reminder as well, although that
        // request itself carries ~42.
        if (c.reminders.size() == 2) {
            want.push_back(
                "NotificationsManager: Request notification schedule at 6:00 AM in that day, "
                "in: " +
                std::to_string(int(c.reminders[1].fireAfterSeconds)) + " secs, with ID: 42");
        }
        // Both reminders ask before the first answer arrives, so there are two grants, and these
        // come before the two confirmations.
        for (std::size_t i = 0; i < c.reminders.size(); ++i)
            want.push_back("NotificationsManager: Authorization granted");
        for (std::size_t i = 0; i < c.reminders.size(); ++i)
            want.push_back("NotificationsManager: Notification scheduled succesfully!");
        EXPECT_EQ(lines, want);
    }
}

TEST_F(NotificationsTest, TheFractionOfASecondIsCutOff) {
    // At 400 ms past the second, the exact delays are 98999.6 and 53999.6; rounding would give
    // 99000 and 54000.
    h.platform().clock().SetUtcMillis(UtcMillis("2026-01-15 14:00:00") + 400);
    Schedule(0, "Hill Climb", Local(2026, 1, 16, 19, 0), 42);
    const auto got = Service().scheduled();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].fireAfterSeconds, 98999);
    EXPECT_EQ(got[1].fireAfterSeconds, 53999);
}

TEST_F(NotificationsTest, TypeNoneDoesNothing) {
    // Clears what the start-up logged, so the last check sees only what this request causes.
    h.ClearLogs();
    Schedule(0, "Hill Climb", Local(2026, 1, 16, 19, 0), 42, Types::None);
    EXPECT_TRUE(Service().scheduled().empty());
    // The request ends before the permission step, so the user would not be asked either.
    EXPECT_EQ(Service().authorizationRequests(), 0);
    EXPECT_FALSE(h.Logged("NotificationsManager"));
}

// Summer time starts in Berlin on 29 March 2026 at 02:00 (01:00 UTC): the night is an hour
// shorter, and the reminders still come at 18:30 and 06:00 on the clock.
TEST_F(NotificationsTest, ADaylightSavingChangeDoesNotMoveTheReminders) {
    h.platform().clock().SetUtcMillis(UtcMillis("2026-03-28 14:00:00"));  // 15:00 CET
    // Taking today's offset for tomorrow would give 27.5 h, 99000 s, and the reminder would come
    // at 19:30 on the clock, after the start.
    Schedule(0, "Spring Classic", Local(2026, 3, 29, 19, 0), 7);
    // 18:30 CEST is 16:30 UTC, 26.5 h later; 06:00 CEST is 04:00 UTC, 14 h later.
    ExpectRequests(Service().scheduled(),
                   {{7, "Get ready to ride", "Spring Classic is starting in 30 mins.", 95400},
                    {~7, "Today's Group Ride",
                     "You have enrolled in a group ride starting today at 07:00:00.", 50400}});

    // And back on 25 October at 03:00 (01:00 UTC): that night is an hour longer.
    h.platform().clock().SetUtcMillis(UtcMillis("2026-10-24 13:00:00"));  // 15:00 CEST
    // The service keeps the requests of the whole test, so this event's two are found at positions
    // 2 and 3.
    Schedule(1, "Autumn Race", Local(2026, 10, 25, 19, 0), 8);
    // 18:30 CET is 17:30 UTC, 28.5 h later; 06:00 CET is 05:00 UTC, 16 h later.
    const auto got = Service().scheduled();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].fireAfterSeconds, 102600);
    EXPECT_EQ(got[3].fireAfterSeconds, 57600);
}

// Local times around the changes, to instants.
TEST(LocalDateTimeTest, LocalTimesAroundTheChangesOfSummerTime) {
    // The conversions need only a clock with a zone, so a bare engine is enough and no app is
    // started.
    EngineHarness h{[](TestPlatform& p) { ASSERT_TRUE(p.clock().SetTimeZone("Europe/Berlin")); }};
    const Clock& clock = h.engine().GetClock();
    struct Case {
        LocalDateTime local;
        // The same instant as local, written in UTC.
        const char* utc;
    } cases[] = {
        {Local(2026, 1, 15, 15, 0), "2026-01-15 14:00:00"},
        {Local(2026, 7, 1, 15, 0), "2026-07-01 13:00:00"},
        // Skipped by the change to summer time: read with the winter offset.
        {Local(2026, 3, 29, 2, 30), "2026-03-29 01:30:00"},
        {Local(2026, 3, 29, 1, 59, 59), "2026-03-29 00:59:59"},
        {Local(2026, 3, 29, 3, 0), "2026-03-29 01:00:00"},
        // Repeated by the change back: the first of the two.
        {Local(2026, 10, 25, 2, 30), "2026-10-25 00:30:00"},
        {Local(2026, 10, 25, 3, 0), "2026-10-25 02:00:00"},
        {Local(2024, 2, 29, 23, 59, 59), "2024-02-29 22:59:59"},
        {Local(2024, 12, 31, 0, 0), "2024-12-30 23:00:00"},
        // Before 1970.
        {Local(1970, 1, 1, 0, 59, 59), "1969-12-31 23:59:59"},
        {Local(1969, 7, 20, 21, 17, 40), "1969-07-20 20:17:40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utc);
        EXPECT_EQ(c.local.ToUnix(clock), DateTime::Parse(c.utc)->unix);
    }
    // The way back tells the two passes through the repeated hour apart by their instants: 01:30
    // UTC is the second 02:30. ToUnix picks the first, 00:30 UTC, so going to local time and back
    // can move an instant by an hour here.
    EXPECT_EQ(LocalDateTime::At(DateTime::Parse("2026-10-25 01:30:00")->unix, clock),
              Local(2026, 10, 25, 2, 30));
    // A skipped time never comes out: 01:30 UTC is 03:30 in summer time, although ToUnix accepts
    // 02:30 for the same instant.
    EXPECT_EQ(LocalDateTime::At(DateTime::Parse("2026-03-29 01:30:17")->unix, clock),
              Local(2026, 3, 29, 3, 30, 17));
    EXPECT_EQ(LocalDateTime::At(DateTime::Parse("1969-07-20 20:17:40")->unix, clock),
              Local(1969, 7, 20, 21, 17, 40));
    // Days must be rounded down, not toward zero: -1 is the last second of 31 December 1969. A
    // whole negative day, as in the next line, must not slip one day further.
    EXPECT_EQ(LocalDateTime::FromWallSeconds(-1), Local(1969, 12, 31, 23, 59, 59));
    EXPECT_EQ(LocalDateTime::FromWallSeconds(-86400), Local(1969, 12, 31, 0, 0, 0));
    // Counts from 1, not 0. 2024 is a leap year and ends on day 366; 1 March 2026 is 31 + 28 + 1 =
    // 60.
    EXPECT_EQ(Local(2026, 1, 1, 12, 0).DayOfYear(), 1);
    EXPECT_EQ(Local(2024, 12, 31, 12, 0).DayOfYear(), 366);
    EXPECT_EQ(Local(2026, 3, 1, 0, 0).DayOfYear(), 60);
}

TEST_F(NotificationsTest, ADeclineDropsTheRequestAndTheNextOneAsksAgain) {
    h.platform().clock().SetUtcMillis(UtcMillis("2026-01-15 14:00:00"));
    // Decides the answers to requests made from here on; the fixture's service stays the same, so
    // its counters run on through the test.
    Service().grantAuthorization = false;
    Service().declineError = "Notifications are off for Nolvi";
    Schedule(0, "Hill Climb", Local(2026, 1, 16, 19, 0), 42);
    EXPECT_TRUE(Service().scheduled().empty());
    EXPECT_EQ(Service().authorizationRequests(), 2);  // each reminder asked
    // The platform log hides what follows "authorization: " as it would a header's
    // credentials, so the service's reason does not show here.
    EXPECT_EQ(h.CountLogged("NotificationsManager: User declined authorization: "), 2);
    EXPECT_FALSE(h.Logged("NotificationsManager: Authorization granted"));

    Service().grantAuthorization = true;
    Schedule(0, "Hill Climb", Local(2026, 1, 16, 19, 0), 42);
    // A decline is not remembered as final: both reminders asked again, two more on top of the
    // first two.
    EXPECT_EQ(Service().authorizationRequests(), 4);
    // pending() holds what the service accepted and still keeps.
    EXPECT_EQ(Service().pending().size(), 2u);
    EXPECT_TRUE(h.Logged("NotificationsManager: Authorization granted"));

    // Granted once in this run: later requests go straight to the service.
    Schedule(0, "Valley Loop", Local(2026, 1, 17, 19, 0), 43);
    EXPECT_EQ(Service().authorizationRequests(), 4);
    EXPECT_EQ(Service().pending().size(), 4u);
}

TEST_F(NotificationsTest, AFailedScheduleIsLogged) {
    // At 15:00 on the day itself, 06:00 has passed, so there is one reminder and exactly one
    // request to fail.
    h.platform().clock().SetUtcMillis(UtcMillis("2026-01-15 14:00:00"));
    Service().scheduleError = "too many pending notifications";
    Schedule(0, "Hill Climb", Local(2026, 1, 15, 19, 0), 42);
    // scheduled() lists what was asked of the service, even when it failed, while pending() leaves
    // the failed request out.
    EXPECT_EQ(Service().scheduled().size(), 1u);
    EXPECT_TRUE(Service().pending().empty());
    EXPECT_TRUE(
        h.Logged("NotificationsManager: Notification could not be scheduled: too many "
                 "pending notifications"));
    EXPECT_FALSE(h.Logged("NotificationsManager: Notification scheduled succesfully!"));
}

TEST_F(NotificationsTest, ARemovalTakesBothRemindersOfTheEventAndNoOther) {
    h.platform().clock().SetUtcMillis(UtcMillis("2026-01-15 14:00:00"));
    Schedule(0, "Hill Climb", Local(2026, 1, 16, 19, 0), 42);
    // The second event is there to show that a removal goes by id and leaves other events alone.
    Schedule(0, "Valley Loop", Local(2026, 1, 17, 19, 0), 43);
    ASSERT_EQ(Service().pending().size(), 4u);

    Manager().UnscheduleLocalNotification(42);
    h.StepFrames(1);
    std::vector<int> left;
    for (const LocalNotification& n : Service().pending()) left.push_back(n.id);
    // Event 43 keeps both its ids, the plain one first, as they were scheduled.
    EXPECT_EQ(left, (std::vector<int>{43, ~43}));
    EXPECT_TRUE(h.Logged("NotificationsManager: Request unschedule notification with id: 42"));
    EXPECT_TRUE(h.Logged("NotificationsManager: Unscheduled notification with id: 42"));

    // An id with nothing pending changes nothing.
    Manager().UnscheduleLocalNotification(99);
    h.StepFrames(1);
    EXPECT_EQ(Service().pending().size(), 2u);

    // A new schedule of an event replaces its reminders rather than adding to them.
    h.platform().clock().SetUtcMillis(UtcMillis("2026-01-15 14:00:00"));
    // The same id with a start one hour later. Two pending instead of four show that the old pair
    // was replaced.
    Schedule(0, "Valley Loop", Local(2026, 1, 17, 20, 0), 43);
    ASSERT_EQ(Service().pending().size(), 2u);
    // From 15:00 on the 15th to 19:30 on the 17th: two days and 4.5 h, 172800 + 16200 = 189000 s.
    EXPECT_EQ(Service().pending()[0].fireAfterSeconds, 189000);
}

TEST_F(NotificationsTest, ARemovalFirstAsksForThePermission) {
    Service().grantAuthorization = false;
    Manager().UnscheduleLocalNotification(42);
    h.StepFrames(1);
    // One question for each of the event's two ids.
    EXPECT_EQ(Service().authorizationRequests(), 2);
    // While the permission is declined, nothing reaches the service.
    EXPECT_TRUE(Service().removed().empty());
    EXPECT_FALSE(h.Logged("NotificationsManager: Unscheduled notification"));

    Service().grantAuthorization = true;
    Manager().UnscheduleLocalNotification(42);
    h.StepFrames(1);
    // Both ids are handed over although no reminder was ever scheduled in this test; the manager
    // does not look first whether one is pending.
    EXPECT_EQ(Service().removed(), (std::vector<int>{42, ~42}));
}

TEST_F(NotificationsTest, PushMessagesWithANotificationPartAreLogged) {
    // The token is what makes the provider authorized and starts its listening, so it has to come
    // before the messages below.
    h.platform().push().DeliverToken("secret-registration-token");
    h.StepFrames(1);
    EXPECT_EQ(Manager().RemoteNotificationsManager->token, "secret-registration-token");
    EXPECT_TRUE(Manager().RemoteNotificationsManager->isAuthorized());
    EXPECT_TRUE(h.Logged("RemoteNotificationsManager: "));
    // The token identifies this device to the push service, so its arrival is logged but its text
    // must stay out of the log.
    EXPECT_FALSE(h.Logged("secret-registration-token"));

    h.platform().push().DeliverMessage("Nolvi", "The Sunday ride starts in an hour");
    h.platform().push().DeliverMessage(PushMessage{});  // data only
    h.StepFrames(1);
    // Two messages were delivered, but the one that carries only data leaves no line.
    EXPECT_EQ(h.CountLogged("RemoteNotificationsManager: Message received: "), 1);
    EXPECT_TRUE(
        h.Logged("RemoteNotificationsManager: Message received: The Sunday ride starts in an "
                 "hour"));

    // A refreshed token keeps the one listener: each message is logged once.
    h.platform().push().DeliverToken("second-token");
    h.StepFrames(1);
    h.platform().push().DeliverMessage("Nolvi", "Again");
    h.StepFrames(1);
    // Would be 2 if each token added another listener.
    EXPECT_EQ(h.CountLogged("RemoteNotificationsManager: Message received: Again"), 1);
    EXPECT_EQ(Manager().RemoteNotificationsManager->token, "second-token");
}

TEST_F(NotificationsTest, TheLocalProviderTellsTheAnswerToWhoAsked) {
    LocalNotificationsClass& local = *Manager().LocalNotificationsManager.Get();
    std::vector<std::string> heard;
    // The two requests get opposite answers, so the order in heard shows that exactly one action
    // runs for each, and the right one.
    Service().grantAuthorization = false;
    local.requestAuthorization([&] { heard.push_back("success"); },
                               [&] { heard.push_back("failed"); });
    h.StepFrames(1);
    EXPECT_FALSE(local.isAuthorized());
    Service().grantAuthorization = true;
    local.requestAuthorization([&] { heard.push_back("success"); },
                               [&] { heard.push_back("failed"); });
    h.StepFrames(1);
    EXPECT_TRUE(local.isAuthorized());
    EXPECT_EQ(heard, (std::vector<std::string>{"failed", "success"}));
    // Either action may be left out.
    Service().grantAuthorization = false;
    local.requestAuthorization(nullptr, nullptr);
    h.StepFrames(1);
    // A later decline takes back the authorization granted above: the state follows the last
    // answer.
    EXPECT_FALSE(local.isAuthorized());

    // The push provider asks for nothing.
    Manager().RemoteNotificationsManager->requestAuthorization([&] { heard.push_back("push"); },
                                                               [&] { heard.push_back("push"); });
    h.StepFrames(1);
    // Still the two from the local provider. Neither action passed to the push provider was
    // called.
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(NotificationsTest, AManagerWithoutItsProvidersIsReportedByTheWiringCheck) {
    // Built by hand and given no references, unlike the manager that the app sets up for itself.
    Node* node = h.app().MobileApp().AddChild("Unwired").get();
    node->AddComponent<NotificationsManager>();
    const auto failures = CheckWiring(*node);
    // One failure for each missing provider. The count must hold before the two are read by index.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("LocalNotificationsManager"), std::string::npos);
    EXPECT_NE(failures[1].find("RemoteNotificationsManager"), std::string::npos);
}

TEST_F(NotificationsTest, AGoneProviderHearsNoMoreMessages) {
    // Starts the listening first; without the token no message would be logged anyway and the test
    // would prove nothing.
    h.platform().push().DeliverToken("t");
    h.StepFrames(1);
    h.app().Destroy(h.Find("MobileAPP/NotificationsManager/RemoteNotifications"));
    // Lets the frame with the destruction pass before the message is sent. A listener left behind
    // would be called for a component that no longer exists.
    h.StepFrames(1);
    h.platform().push().DeliverMessage("Nolvi", "Too late");
    h.StepFrames(1);
    EXPECT_FALSE(h.Logged("Message received"));
}

// A platform without the services: warnings, no crash.
TEST(NotificationsWithoutServicesTest, NothingIsAskedAndNothingBreaks) {
    // Declared before the engine, so it captures from the engine's start and is destroyed after
    // it.
    LogCapture log;
    Engine engine(MinimalPlatform());
    NodePtr node = engine.CreateNode("Notifications");
    // The providers are put on a bare node, without a manager or an app around them.
    auto& local = node->AddComponent<LocalNotificationsClass>();
    auto& remote = node->AddComponent<RemoteNotificationsClass>();
    local.ScheduleLocalNotification("Get ready to ride", "Hill Climb is starting in 30 mins.",
                                    99000, 42);
    local.UnscheduleLocalNotification(42);
    remote.Init();
    engine.Tick(0.01);
    // Scheduling and removing each leave one warning.
    EXPECT_EQ(log.Count("NotificationsManager: no notification service"), 2);
    EXPECT_TRUE(log.Contains("RemoteNotificationsManager: no push messaging service"));
    EXPECT_FALSE(local.isAuthorized());
}

TEST_F(NotificationsTest, MessagesBeforeTheTokenAreNotListenedTo) {
    // No token has arrived in this test, so the provider is not listening yet; the message is
    // lost, not kept for later.
    h.platform().push().DeliverMessage("Nolvi", "Too early");
    h.StepFrames(1);
    EXPECT_FALSE(h.Logged("Message received"));
    EXPECT_FALSE(Manager().RemoteNotificationsManager->isAuthorized());
}

}  // namespace
}  // namespace nolvi::testing
