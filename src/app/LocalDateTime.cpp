/*
 * Converts between Unix time, wall-clock seconds and calendar fields. At adds the clock's offset
 * and FromWallSeconds splits the sum into fields; ToUnix goes back through WallSeconds and has to
 * find which offset applied.
 */
#include "app/LocalDateTime.h"

#include <algorithm>

#include "platform/Clock.h"

namespace nolvi {

namespace {

// Plain division rounds towards zero. Rounding down puts wall second -1 in day -1 at 86399
// seconds, which is 23:59:59.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March here, so a leap day falls at the end of its year and shifts no
    // later month.
    y -= m <= 2;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

LocalDateTime LocalDateTime::At(std::int64_t unixSeconds, const Clock& clock) {
    return FromWallSeconds(unixSeconds + clock.LocalOffsetSeconds(unixSeconds));
}

LocalDateTime LocalDateTime::FromWallSeconds(std::int64_t wall) {
    const std::int64_t days = FloorDiv(wall, 86400);
    const std::int64_t secs = wall - days * 86400;
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // The subtractions take out the leap days, so that dividing by 365 gives the year within the
    // 400-year era.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    LocalDateTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs / 60 % 60);
    t.second = static_cast<int>(secs % 60);
    return t;
}

std::int64_t LocalDateTime::WallSeconds() const {
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::int64_t LocalDateTime::ToUnix(const Clock& clock) const {
    const std::int64_t wall = WallSeconds();
    // The offsets a day either side: a zone changes at most once in between.
    const int before = clock.LocalOffsetSeconds(wall - 86400);
    const int after = clock.LocalOffsetSeconds(wall + 86400);
    const std::int64_t withBefore = wall - before;
    const std::int64_t withAfter = wall - after;
    // An offset fits if the clock reports that same offset at the instant it leads to.
    const bool beforeFits = clock.LocalOffsetSeconds(withBefore) == before;
    const bool afterFits = clock.LocalOffsetSeconds(withAfter) == after;
    // Both fit when the hour repeats. With offsets 7200 then 3600, 02:30 is 00:30 or 01:30 UTC,
    // and the smaller is the first.
    if (beforeFits && afterFits) return std::min(withBefore, withAfter);
    if (afterFits) return withAfter;
    // Also reached when neither fits, for a skipped time: with 3600 then 7200, 02:30 becomes 01:30
    // UTC, shown as 03:30.
    return withBefore;
}

int LocalDateTime::DayOfYear() const {
    return static_cast<int>(DaysFromCivil(year, month, day) - DaysFromCivil(year, 1, 1)) + 1;
}

}  // namespace nolvi
