#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolvi::testing {

// A time zone read from the system's compiled zone files (TZif, as in /usr/share/zoneinfo),
// including the rule text that covers times after the last listed transition. Reading the file
// ourselves keeps the process's TZ untouched, so other threads never see it change.
class ZoneInfo {
public:
    // "Europe/Berlin", "Asia/Kolkata", "UTC" ...; nullopt for an unknown or unreadable zone.
    static std::optional<ZoneInfo> Load(const std::string& ianaName);
    // Parses the bytes of a TZif file; nullopt when they are malformed.
    static std::optional<ZoneInfo> Parse(std::string_view bytes);
    // A zone with one offset for all time.
    static ZoneInfo Fixed(int offsetSeconds);

    // Offset of local time from UTC at the Unix time, in seconds.
    int OffsetAt(std::int64_t unixSeconds) const;

    // A POSIX TZ rule ("CET-1CEST,M3.5.0,M10.5.0/3"); public for the parser's tests.
    struct Rule {
        struct Date {
            enum class Kind { Julian1, Julian0, MonthWeekDay } kind = Kind::MonthWeekDay;
            int day = 0, week = 0, month = 0;  // day: n of Jn / n, or weekday of Mm.w.d
            int time = 7200;                   // seconds after local midnight
        };
        int stdOffset = 0;  // seconds east of UTC
        bool hasDst = false;
        int dstOffset = 0;
        Date start, end;
        static std::optional<Rule> Parse(std::string_view text);
        int OffsetAt(std::int64_t unixSeconds) const;
    };

private:
    struct Type {
        int offset = 0;
        bool dst = false;
    };
    std::vector<std::int64_t> transitions_;
    std::vector<std::uint8_t> typeIndex_;
    std::vector<Type> types_;
    std::optional<Rule> rule_;
};

}  // namespace nolvi::testing
