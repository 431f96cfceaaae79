#include "app/NolviUtils.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/Engine.h"

namespace nolvi {

namespace {

// 0001-01-01T00:00:00 and 9999-12-31T23:59:59 as Unix seconds: the years a date text can show.
constexpr std::int64_t kMinSeconds = -62135596800;
constexpr std::int64_t kMaxSeconds = 253402300799;

constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};

struct CivilTime {
    std::int64_t year;
    int month, day, hour, minute, second;
};

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Local seconds since 1970-01-01 to a proleptic Gregorian date and time of day.
CivilTime FromLocalSeconds(std::int64_t local) {
    const std::int64_t days = FloorDiv(local, 86400);
    const std::int64_t secs = local - days * 86400;
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {year,
            month,
            day,
            static_cast<int>(secs / 3600),
            static_cast<int>(secs / 60 % 60),
            static_cast<int>(secs % 60)};
}

int LocalOffset(std::int64_t unixSeconds) {
    Engine* engine = Engine::Current();
    return engine ? engine->GetClock().LocalOffsetSeconds(unixSeconds) : 0;
}

std::string Padded(std::int64_t value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(value));
    return buf;
}

}  // namespace

int NolviUtils::GetTimestamp() {
    if (Engine* engine = Engine::Current())
        return static_cast<int>(engine->GetClock().UtcSeconds());
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<int>(std::chrono::floor<std::chrono::seconds>(now).count());
}

std::string NolviUtils::TimeUntilSeconds(int seconds) {
    if (seconds < 0) seconds = 0;
    if (seconds < 86400) {
        return Padded(seconds / 3600, 2) + ":" + Padded(seconds / 60 % 60, 2) + ":" +
               Padded(seconds % 60, 2);
    }
    const int days = seconds / 86400;
    return std::to_string(days) + (days == 1 ? " day" : " days");
}

std::string NolviUtils::FormatLocal(double utcTimeStamp, std::string_view pattern) {
    if (!std::isfinite(utcTimeStamp)) return "";
    if (utcTimeStamp < static_cast<double>(kMinSeconds) ||
        utcTimeStamp >= static_cast<double>(kMaxSeconds) + 1)
        return "";
    const auto millis = static_cast<std::int64_t>(std::floor(utcTimeStamp * 1000.0));
    const std::int64_t unixSeconds = FloorDiv(millis, 1000);
    const std::int64_t local = unixSeconds + LocalOffset(unixSeconds);
    if (local < kMinSeconds || local > kMaxSeconds) return "";
    const CivilTime t = FromLocalSeconds(local);

    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        const int n = static_cast<int>(run);
        switch (c) {
            case 'y':
                out += n == 2 ? Padded(t.year % 100, 2) : Padded(t.year, n);
                break;
            case 'M':
                if (n >= 3)
                    out += kMonthNames[t.month - 1];
                else
                    out += Padded(t.month, n);
                break;
            case 'd':
                out += Padded(t.day, n);
                break;
            case 'H':
                out += Padded(t.hour, n);
                break;
            case 'm':
                out += Padded(t.minute, n);
                break;
            case 's':
                out += Padded(t.second, n);
                break;
            default:
                out.append(run, c);
                break;
        }
        i += run;
    }
    return out;
}

std::string NolviUtils::GetHumanReadableDate(double utcTimeStamp) {
    const std::string date = GetShortDate(utcTimeStamp);
    if (date.empty()) return "";
    return date + " " + GetHumanReadableTime(utcTimeStamp);
}

std::string NolviUtils::GetNiceDate(double utcTimeStamp) {
    return FormatLocal(utcTimeStamp, kLongDatePattern);
}

std::string NolviUtils::GetShortDate(double utcTimeStamp) {
    return FormatLocal(utcTimeStamp, kShortDatePattern);
}

std::string NolviUtils::GetHumanReadableTime(double utcTimeStamp) {
    return FormatLocal(utcTimeStamp, kShortTimePattern);
}

}  // namespace nolvi
