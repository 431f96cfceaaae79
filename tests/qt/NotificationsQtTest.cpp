/*
 * Exercises the Qt side of local notifications and push messages: scheduling, ordering, storage,
 * showing and the answers to callbacks. Most tests build a QtNotifications on a JSON file in a
 * temporary folder and watch it through its pending list, the file's text and the captured log.
 * Destroying one object and building another on the same path stands for closing and restarting
 * the app. Real time and events must pass before a notification is shown, so those tests pump
 * events, while callbacks wait until the test runs the dispatcher by hand.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "QtTestApp.h"
#include "TempFolder.h"
#include "TestDispatcher.h"
#include "platform/qt/QtNotifications.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtPush.h"
#include "platform/qt/QtWallClock.h"
#include "support/LogCapture.h"

namespace nolvi::qttest {
namespace {

// The trigger is in seconds from the moment of scheduling, not a point in time. Body and icon are
// fixed, so a test can match a whole log line or compare what the file gave back.
LocalNotification Reminder(int id, double inSeconds, std::string title = "Get ready to ride") {
    return {id, std::move(title), "Hill Climb is starting in 30 mins.", "icon_notifications.png",
            inSeconds};
}

// Two platforms made from the same folder see the same stored data. The keyring is off, so a run
// does not touch the one of the desktop session.
QtPlatform::Options Options(const std::filesystem::path& data) {
    QtPlatform::Options o;
    o.dataFolder = data;
    o.useKeyring = false;
    return o;
}

// Binary mode hands back the exact bytes. A file that cannot be opened gives an empty string,
// which then fails the caller's comparison.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps the order of PendingRequests, so comparing the result checks the order as well as the
// members.
std::vector<int> Ids(const QtNotifications& n) {
    std::vector<int> ids;
    for (const auto& p : n.PendingRequests()) ids.push_back(p.request.id);
    return ids;
}

// Three platforms run one after another on one folder: the first schedules, the second reads and
// removes, the third sees what the removal left. The id ~5 is -6, so a negative id has to survive
// the file too.
TEST(QtNotificationsTest, PendingRemindersOutliveThePlatformAndARemovalLeavesTheFile) {
    TempFolder dir;
    const auto file = dir.Path() / QtPlatform::kNotificationsFile;
    std::int64_t due = 0;
    {
        QtPlatform platform(Options(dir.Path()));
        auto& n = platform.GetNotifications();
        // The real clock moves during the test, so the due time is bracketed: not before this
        // instant plus 3,600,000 ms, and not after the later reading plus the same.
        const auto before = QtWallClock().UtcMillis();
        n.Schedule(Reminder(7, 7200), nullptr);
        n.Schedule(Reminder(5, 3600), nullptr);
        n.Schedule(Reminder(~5, 1800, "Today's Group Ride"), nullptr);
        ASSERT_EQ(Ids(n), (std::vector<int>{~5, 5, 7}));  // soonest first
        // Index 1 is id 5: its 3600 s lie between the 1800 s of ~5 and the 7200 s of 7.
        due = n.PendingRequests()[1].dueUtcMillis;
        EXPECT_GE(due, before + 3600 * 1000);
        EXPECT_LE(due, QtWallClock().UtcMillis() + 3600 * 1000);
    }
    {
        QtPlatform again(Options(dir.Path()));
        auto& n = again.GetNotifications();
        ASSERT_EQ(Ids(n), (std::vector<int>{~5, 5, 7}));
        const auto pending = n.PendingRequests();
        // Equal to the millisecond, so the file keeps the moment itself. Counting 3600 s afresh at
        // the second start would give a later value.
        EXPECT_EQ(pending[1].dueUtcMillis, due);
        EXPECT_EQ(pending[0].request.title, "Today's Group Ride");
        EXPECT_EQ(pending[1].request.body, "Hill Climb is starting in 30 mins.");
        EXPECT_EQ(pending[1].request.smallIcon, "icon_notifications.png");
        n.Remove(5);
        n.Remove(~5);
        n.Remove(12345);  // none pending: nothing changes
        EXPECT_EQ(Ids(n), std::vector<int>{7});
    }
    QtPlatform third(Options(dir.Path()));
    // A fresh platform knows only what was stored, so this shows that the removals reached the
    // file and not just the memory of the second one.
    EXPECT_EQ(Ids(third.GetNotifications()), std::vector<int>{7});
    // Matches the compact form, with no space after the colon; a change of the JSON layout would
    // break this line.
    EXPECT_NE(ReadFile(file).find("\"id\":7"), std::string::npos);
}

// A wall clock that stands still.
class StillClock : public WallClock {
public:
    // With now fixed, due times can be compared exactly instead of being bracketed.
    std::int64_t UtcMillis() const override { return 1'800'000'000'000; }
    int LocalOffsetSeconds(std::int64_t) const override { return 0; }
    double SteadySeconds() const override { return 0; }
};

TEST(QtNotificationsTest, DueTimesAreTheTriggerFromNowAndEqualOnesKeepTheirOrder) {
    TempFolder dir;
    const auto file = dir.Path() / "n.json";
    {
        QtNotifications n(file, std::make_shared<StillClock>());
        n.Schedule(Reminder(INT32_MAX, 60), nullptr);
        n.Schedule(Reminder(INT32_MIN, 60), nullptr);
        n.Schedule(Reminder(3, 0.25), nullptr);
        // The 0.25 s reminder comes first although it was scheduled last. The other two share one
        // due time, so INT32_MAX stays ahead because it was scheduled earlier; sorting ties by id
        // would put INT32_MIN first.
        ASSERT_EQ(Ids(n), (std::vector<int>{3, INT32_MAX, INT32_MIN}));
        // 0.25 s becomes 250 ms on top of the clock's value, so fractions of a second must not be
        // cut off.
        EXPECT_EQ(n.PendingRequests()[0].dueUtcMillis, 1'800'000'000'250);
        EXPECT_EQ(n.PendingRequests()[1].dueUtcMillis, 1'800'000'060'000);
    }
    // The ids at both ends of their range are read back.
    QtNotifications again(file, std::make_shared<StillClock>());
    // The tie at 60 s must also keep its order through writing and reading.
    EXPECT_EQ(Ids(again), (std::vector<int>{3, INT32_MAX, INT32_MIN}));
}

TEST(QtNotificationsTest, ANewRequestWithAPendingIdReplacesIt) {
    TempFolder dir;
    QtNotifications n(dir.Path() / "n.json", std::make_shared<QtWallClock>());
    n.Schedule(Reminder(5, 3600), nullptr);
    n.Schedule(Reminder(5, 60, "Moved"), nullptr);
    // One entry shows that the second request was not simply added, and the title below shows that
    // the newer one won.
    ASSERT_EQ(n.PendingRequests().size(), 1u);
    EXPECT_EQ(n.PendingRequests()[0].request.title, "Moved");
}

TEST(QtNotificationsTest, EachIsLoggedWhenDueAndOneDueWhileClosedAtTheNextStart) {
    TempFolder dir;
    testing::LogCapture log;
    const auto file = dir.Path() / "n.json";
    {
        QtNotifications n(file, std::make_shared<QtWallClock>());
        n.Schedule(Reminder(5, 0.2), nullptr);
        n.Schedule(Reminder(6, 3600), nullptr);
        // Scheduling by itself shows nothing; the notification appears while events are pumped.
        EXPECT_FALSE(log.Contains("shown"));
        // The 3000 ms are a limit for slow machines, far above the 200 ms trigger.
        ASSERT_TRUE(PumpUntil([&] { return log.Contains("shown"); }, 3000));
        EXPECT_TRUE(log.Contains(
            "Notifications: #5 \"Get ready to ride\" shown: Hill Climb is starting in 30 mins."));
        EXPECT_EQ(Ids(n), std::vector<int>{6});
        // Shown once: the file no longer holds it.
        EXPECT_EQ(Ids(QtNotifications(file, std::make_shared<QtWallClock>())), std::vector<int>{6});
        // The scope ends right after this, before events are pumped again, so this object has no
        // chance to show #8.
        n.Schedule(Reminder(8, 0.1), nullptr);
    }
    // Closed before #8 fell due: the next start shows it.
    PumpFor(300);
    // The 300 ms have passed the 100 ms trigger with no object alive, so the destroyed one must
    // not have left a timer that still fires.
    EXPECT_FALSE(log.Contains("#8 \"Get ready to ride\" shown"));
    QtNotifications again(file, std::make_shared<QtWallClock>());
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("#8 \"Get ready to ride\" shown"); }, 3000));
    EXPECT_EQ(Ids(again), std::vector<int>{6});
    // One is #5 from the first object and one is #8 from the second. A third would mean that an
    // entry already shown was shown again.
    EXPECT_EQ(log.Count("shown"), 2);
}

TEST(QtNotificationsTest, OneAfterAnotherAllAreShown) {
    TempFolder dir;
    testing::LogCapture log;
    // The triggers of 0, 150 and 300 ms fall due in turn, so after showing one notification the
    // object has to go on waiting for the next. A trigger of zero is valid.
    QtNotifications n(dir.Path() / "n.json", std::make_shared<QtWallClock>());
    n.Schedule(Reminder(1, 0), nullptr);  // at once: the reminder of an event 30 minutes away
    n.Schedule(Reminder(2, 0.15), nullptr);
    n.Schedule(Reminder(3, 0.3), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return log.Count(" shown: ") == 3; }, 3000));
    EXPECT_TRUE(n.PendingRequests().empty());
    EXPECT_FALSE(log.Contains("damaged"));  // no file yet is no damaged file
}

TEST(QtNotificationsTest, WithoutAFileTheyAreKeptInMemory) {
    testing::LogCapture log;
    TestDispatcher dispatcher;
    // An empty path means there is no file, so nothing must be written and no failed write logged.
    QtNotifications n({}, std::make_shared<QtWallClock>());
    n.SetDispatcher(&dispatcher);
    std::vector<bool> answers;
    n.Schedule(Reminder(1, 60), [&](bool ok, const std::string&) { answers.push_back(ok); });
    dispatcher.Run();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(Ids(n), std::vector<int>{1});
    EXPECT_FALSE(log.Contains("cannot write"));
    // Detached while the dispatcher still exists, as the object keeps a pointer to it.
    n.SetDispatcher(nullptr);
}

TEST(QtNotificationsTest, AFileInAnotherOrderIsReadSoonestFirst) {
    TempFolder dir;
    const auto file = dir.Path() / "n.json";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read below. The due times lie centuries ahead, so nothing is shown during
    // the test.
    std::ofstream(file)
        << R"([{"id":1,"title":"a","body":"b","smallIcon":"i","due":9000000000000},)"
        << R"({"id":2,"title":"a","body":"b","smallIcon":"i","due":9000000000000},)"
        << R"({"id":3,"title":"a","body":"b","smallIcon":"i","due":8000000000000}])";
    QtNotifications n(file, std::make_shared<QtWallClock>());
    // Id 3 has the smallest due time; 1 and 2 share theirs and keep the order they have in the
    // file.
    EXPECT_EQ(Ids(n), (std::vector<int>{3, 1, 2}));
}

TEST(QtNotificationsTest, ADamagedFileIsLoggedAndReplaced) {
    // Covers broken syntax, a top level that is no array, elements that are no objects, and fields
    // that are absent or of the wrong type. The id 5000000000 is a valid JSON number but exceeds
    // the 32-bit maximum of 2147483647, so it must be refused and not wrapped.
    const char* contents[] = {
        "{not json",
        "{\"id\":5}",
        "[{\"id\":\"5\",\"title\":\"t\",\"body\":\"b\",\"smallIcon\":\"i\",\"due\":1}]",
        "[{\"id\":5,\"title\":\"t\",\"body\":\"b\",\"smallIcon\":\"i\"}]",
        "[{\"id\":5,\"title\":\"t\",\"body\":2,\"smallIcon\":\"i\",\"due\":1}]",
        "[{\"id\":5000000000,\"title\":\"t\",\"body\":\"b\",\"smallIcon\":\"i\",\"due\":1}]",
        "[5]",
        "[{\"id\":5,\"title\":7,\"body\":\"b\",\"smallIcon\":\"i\",\"due\":1}]",
        "[{\"id\":5,\"title\":\"t\",\"body\":\"b\",\"due\":1}]",
        "[{\"title\":\"t\",\"body\":\"b\",\"smallIcon\":\"i\",\"due\":1}]",
        // One good entry before a bad one: none is kept.
        "[{\"id\":5,\"title\":\"t\",\"body\":\"b\",\"smallIcon\":\"i\",\"due\":1},"
        "{\"id\":\"6\"}]",
    };
    for (const char* text : contents) {
        SCOPED_TRACE(text);
        TempFolder dir;
        // In place before the object is built, because the damage is reported while the
        // constructor reads the file.
        testing::LogCapture log;
        const auto file = dir.Path() / "n.json";
        std::ofstream(file) << text;
        QtNotifications n(file, std::make_shared<QtWallClock>());
        EXPECT_TRUE(n.PendingRequests().empty());
        EXPECT_TRUE(log.Contains("Notifications: the file of pending notifications is damaged"));
        // The file is rewritten as an empty array during construction, so the next start finds a
        // well-formed one.
        EXPECT_EQ(ReadFile(file), "[]");
        PumpFor(20);
        // A due value of 1 is one millisecond after the start of 1970, long past. An entry taken
        // over from the damaged file would therefore show up during this short pump.
        EXPECT_FALSE(log.Contains("shown"));
    }
}

TEST(QtNotificationsTest, AnswersComeOnTheMainThreadAndAnImpossibleTriggerFails) {
    TempFolder dir;
    TestDispatcher dispatcher;
    QtNotifications n(dir.Path() / "n.json", std::make_shared<QtWallClock>());
    n.SetDispatcher(&dispatcher);
    std::vector<std::string> answers;
    n.RequestAuthorization([&](bool granted, const std::string&) {
        answers.push_back(granted ? "granted" : "declined");
    });
    n.Schedule(Reminder(5, 60), [&](bool ok, const std::string& error) {
        answers.push_back(ok ? "scheduled" : "failed: " + error);
    });
    n.Schedule(Reminder(6, -1), [&](bool ok, const std::string&) {
        answers.push_back(ok ? "scheduled" : "failed");
    });
    // NaN compares false with both ends of a range, so a check that merely looks for too small or
    // too large would let it through.
    n.Schedule(Reminder(7, std::nan("")), [&](bool ok, const std::string&) {
        answers.push_back(ok ? "scheduled" : "failed");
    });
    // Ten years of 366 days at most.
    n.Schedule(Reminder(8, 316224000), [&](bool ok, const std::string&) {
        answers.push_back(ok ? "scheduled" : "failed");
    });
    // The limit is 3660 × 86400 = 316224000 s and still counts as valid; this is one second more.
    n.Schedule(Reminder(9, 316224001), [&](bool ok, const std::string&) {
        answers.push_back(ok ? "scheduled" : "failed");
    });
    // Failures wait for the dispatcher as well, so a caller does not get its callback from inside
    // Schedule.
    EXPECT_TRUE(answers.empty());
    dispatcher.Run();
    EXPECT_EQ(answers, (std::vector<std::string>{"granted", "scheduled", "failed", "failed",
                                                 "scheduled", "failed"}));
    // The three refused requests, 6, 7 and 9, must leave nothing pending.
    EXPECT_EQ(Ids(n), (std::vector<int>{5, 8}));
    n.SetDispatcher(nullptr);
}

TEST(QtPushTest, MessagesKeepTheirNotificationPart) {
    TestDispatcher dispatcher;
    QtPush push;
    push.SetDispatcher(&dispatcher);
    std::vector<std::string> got;
    push.OnMessage([&](const PushMessage& m) {
        // A message without a notification part is still delivered and has to be told apart, as
        // reading its body would not be valid.
        got.push_back(m.notification ? m.notification->body : "(data)");
    });
    push.Deliver(PushMessage{PushMessage::Notification{"Nolvi", "Ride starts soon"}});
    push.Deliver(PushMessage{});
    dispatcher.Run();
    EXPECT_EQ(got, (std::vector<std::string>{"Ride starts soon", "(data)"}));
    push.SetDispatcher(nullptr);
}

}  // namespace
}  // namespace nolvi::qttest
