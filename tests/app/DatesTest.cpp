/*
 * Checks the helpers that turn seconds and Unix stamps into the texts a rider reads, the start an
 * event is sent with, and the cutting of long names. Tests that depend on the time or the zone run
 * on an engine harness and set its platform clock first, so the results don't follow the machine
 * they run on. The countdown and the name cut are plain functions of their arguments and need no
 * harness.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/NolviUtils.h"
#include "platform/Engine.h"
#include "roads_events/EventStart.h"
#include "support/Harness.h"

namespace nolvi {
namespace {

using testing::EngineHarness;

TEST(CountdownTest, HoursMinutesSecondsBelowADayThenWholeDays) {
    struct Case {
        int seconds;
        const char* text;
    };
    // The rows sit on both sides of each change: 86399 is the last clock text, 172799 still one
    // whole day. A negative count reads as zero, and the largest int, 2147483647 / 86400 =
    // 24855.1, gives 24855 days.
    const Case cases[] = {
        {0, "00:00:00"},  {59, "00:00:59"},           {3725, "01:02:05"}, {86399, "23:59:59"},
        {86400, "1 day"}, {172799, "1 day"},          {172800, "2 days"}, {200000, "2 days"},
        {-5, "00:00:00"}, {2147483647, "24855 days"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NolviUtils::TimeUntilSeconds(c.seconds), c.text) << c.seconds;
}

class DatesTest : public ::testing::Test {
protected:
    EngineHarness h;
};

TEST_F(DatesTest, TimestampCutsTheFractionOff) {
    // Rounding would already give 1709627590 here; one millisecond later that is the right answer.
    h.platform().clock().SetUtcMillis(1709627589999);  // 2024-03-05T08:33:09.999Z
    EXPECT_EQ(NolviUtils::GetTimestamp(), 1709627589);
    h.platform().clock().SetUtcMillis(1709627590000);
    EXPECT_EQ(NolviUtils::GetTimestamp(), 1709627590);
}

// Short date "dd/MM/yyyy", short time "HH:mm", long date "d MMMM yyyy", in the device's zone.
TEST_F(DatesTest, LocalTextsInFixedZones) {
    struct Case {
        const char* zone;
        double stamp;
        const char* shortDate;
        const char* time;
        const char* longDate;
    };
    // One stamp can fall on different days: 1735689599 is 23:59 on 31 December in UTC and 00:59 on
    // 1 January in Berlin.
    const Case cases[] = {
        {"UTC", 0, "01/01/1970", "00:00", "1 January 1970"},
        {"UTC", 1711846799, "31/03/2024", "00:59", "31 March 2024"},
        {"UTC", 1735689599, "31/12/2024", "23:59", "31 December 2024"},
        {"Europe/Berlin", 0, "01/01/1970", "01:00", "1 January 1970"},
        // Spring forward at 01:00 UTC: 01:59:59 CET is followed by 03:00 CEST.
        {"Europe/Berlin", 1711846799, "31/03/2024", "01:59", "31 March 2024"},
        {"Europe/Berlin", 1711846800, "31/03/2024", "03:00", "31 March 2024"},
        // Fall back at 01:00 UTC: 02:59:59 CEST is followed by 02:00 CET.
        {"Europe/Berlin", 1729990799, "27/10/2024", "02:59", "27 October 2024"},
        {"Europe/Berlin", 1729990800, "27/10/2024", "02:00", "27 October 2024"},
        {"Europe/Berlin", 1735689599, "01/01/2025", "00:59", "1 January 2025"},
        {"Asia/Kolkata", 0, "01/01/1970", "05:30", "1 January 1970"},
        {"Asia/Kolkata", 1709627589, "05/03/2024", "14:03", "5 March 2024"},
        {"Asia/Kolkata", 1735689599, "01/01/2025", "05:29", "1 January 2025"},
        // West of UTC the epoch is still 1969.
        {"America/New_York", 0, "31/12/1969", "19:00", "31 December 1969"},
    };
    for (const auto& c : cases) {
        // An ASSERT, because after a refused zone the checks below would run in the zone of the
        // row before.
        ASSERT_TRUE(h.platform().clock().SetTimeZone(c.zone));
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.stamp));
        EXPECT_EQ(NolviUtils::GetShortDate(c.stamp), c.shortDate);
        EXPECT_EQ(NolviUtils::GetHumanReadableTime(c.stamp), c.time);
        EXPECT_EQ(NolviUtils::GetNiceDate(c.stamp), c.longDate);
        EXPECT_EQ(NolviUtils::GetHumanReadableDate(c.stamp),
                  std::string(c.shortDate) + " " + c.time);
    }
}

TEST_F(DatesTest, PatternsKeepMillisecondsAndRefuseImpossibleInstants) {
    ASSERT_TRUE(h.platform().clock().SetTimeZone("Asia/Kolkata"));
    EXPECT_EQ(NolviUtils::FormatLocal(1709627589, "yyyyMMddHHmmss"), "20240305140309");
    // A fraction never carries into the next second.
    EXPECT_EQ(NolviUtils::FormatLocal(1709627589.9996, "HH:mm:ss"), "14:03:09");
    // Single letters print without a leading zero, and quotes are ordinary characters that come
    // out as they stand.
    EXPECT_EQ(NolviUtils::FormatLocal(1709627589, "d/M/yy H:mm 'at'"), "5/3/24 14:03 'at'");
    // Stamps that are no number, infinite or too far away give an empty text. The last one is
    // finite, but lies over 31,000 years before 1970.
    EXPECT_EQ(NolviUtils::GetHumanReadableDate(std::nan("")), "");
    EXPECT_EQ(NolviUtils::GetNiceDate(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(NolviUtils::GetShortDate(1e300), "");
    EXPECT_EQ(NolviUtils::GetShortDate(-1e12), "");
}

// An event's start goes out as local wall time with the whole hours of the offset in force then,
// cut toward zero, whatever the offset is today.
TEST_F(DatesTest, EventStartTakesTheOffsetInForceAtTheStart) {
    struct Case {
        const char* zone;  // nullptr: the fixed offset
        // Seconds east of UTC, read only when zone is null.
        int fixedOffset;
        LocalDateTime local;
        const char* startAt;
        const char* timezone;
    };
    // -3:30 must give "-3", where rounding down would give "-4". The seconds of the start are
    // dropped: 23:59:41 goes out as 23:59:00.
    const Case cases[] = {
        {nullptr, 5 * 3600 + 45 * 60, {2026, 3, 7, 18, 5, 0}, "2026-03-07 18:05:00", "5"},
        {nullptr, -(3 * 3600 + 30 * 60), {2026, 3, 7, 18, 5, 0}, "2026-03-07 18:05:00", "-3"},
        {"UTC", 0, {2026, 12, 31, 23, 59, 41}, "2026-12-31 23:59:00", "0"},
        // Entered in winter time for a start in summer time.
        {"Europe/Berlin", 0, {2026, 4, 2, 18, 5, 0}, "2026-04-02 18:05:00", "2"},
        {"Europe/Berlin", 0, {2026, 3, 28, 18, 5, 0}, "2026-03-28 18:05:00", "1"},
    };
    // With the clock in winter time, the "2" expected for 2 April can only come from the offset at
    // the start; today's offset would give "1".
    h.platform().clock().SetUtcMillis(1773964800000);  // 2026-03-20T00:00:00Z, winter time
    for (const auto& c : cases) {
        if (c.zone) {
            ASSERT_TRUE(h.platform().clock().SetTimeZone(c.zone));
        } else {
            h.platform().clock().SetFixedOffset(c.fixedOffset);
        }
        const EventStart start = EventStart::FromLocal(c.local, h.engine().GetClock());
        EXPECT_EQ(start.startAt, c.startAt) << c.startAt;
        EXPECT_EQ(start.timezone, c.timezone) << c.startAt;
    }
    // Five minutes after 01:57 winter time is 03:02 summer time.
    ASSERT_TRUE(h.platform().clock().SetTimeZone("Europe/Berlin"));
    // 1774745820 is 00:57 UTC, so the sum is 01:02 UTC, two minutes after the change.
    const EventStart quick = EventStart::FromUnix(1774745820 + 300, h.engine().GetClock());
    EXPECT_EQ(quick.startAt, "2026-03-29 03:02:00");
    EXPECT_EQ(quick.timezone, "2");
}

TEST(NameCutTest, CutsByCharactersNeverInsideASequence) {
    struct Case {
        std::string name;
        std::size_t keep;
        const char* cut;
        bool wasCut;
    };
    // The accented letter takes two bytes, so the four-row text is five bytes but three characters
    // and fits a limit of 3 uncut.
    const Case cases[] = {
        {std::string(30, 'a'), 30, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {std::string(31, 'a'), 30, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true},
        {"\xC3\xA9t\xC3\xA9 ride", 3, "\xC3\xA9t\xC3\xA9", true},
        {"\xC3\xA9t\xC3\xA9", 3, "\xC3\xA9t\xC3\xA9", false},
        {"", 0, "", false},
    };
    for (const auto& c : cases) {
        // CutName shortens the string it is given and returns whether it did, so each row works on
        // a copy.
        std::string name = c.name;
        EXPECT_EQ(NolviUtils::CutName(name, c.keep), c.wasCut) << c.name;
        EXPECT_EQ(name, c.cut);
    }
}

}  // namespace
}  // namespace nolvi
