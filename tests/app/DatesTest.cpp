#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/NolviUtils.h"
#include "support/Harness.h"

namespace nolvi {
namespace {

using testing::EngineHarness;

TEST(CountdownTest, HoursMinutesSecondsBelowADayThenWholeDays) {
    struct Case {
        int seconds;
        const char* text;
    };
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
    EXPECT_EQ(NolviUtils::FormatLocal(1709627589, "d/M/yy H:mm 'at'"), "5/3/24 14:03 'at'");
    EXPECT_EQ(NolviUtils::GetHumanReadableDate(std::nan("")), "");
    EXPECT_EQ(NolviUtils::GetNiceDate(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(NolviUtils::GetShortDate(1e300), "");
    EXPECT_EQ(NolviUtils::GetShortDate(-1e12), "");
}

}  // namespace
}  // namespace nolvi
