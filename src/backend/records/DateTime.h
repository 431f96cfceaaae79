#pragma once

// The web API's date-time: a calendar date and time in UTC, travelling as text.
//
// Written as "YYYY-MM-DD HH:MM:SS" (UTC, 24 hours, always with seconds), e.g. "2024-03-09
// 17:05:00". Read leniently: a 'T' in place of the blank, fractional seconds (dropped), a trailing
// "Z" or an offset "+hh:mm", "+hhmm", "-hh:mm" or "-hhmm" (applied), or a date alone
// ("1990-05-17", midnight). Any other text, an impossible date ("2023-02-30", "0000-00-00") or a
// non-text value is no date. Records hold it as std::optional<DateTime>: a missing or null key
// leaves it absent, an absent one is written as null, and one that is no date reads as absent
// with a warning (see platform/Record.h): servers send such placeholders for dates never set.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Record.h"

namespace nolvi {

struct DateTime {
    std::int64_t unix = 0;  // whole seconds since 1970-01-01 00:00:00 UTC
    static constexpr bool kNolviAbsentWhenMisfit = true;

    friend bool operator==(const DateTime&, const DateTime&) = default;

    // The value of text in the format above, or nothing when it does not fit.
    static std::optional<DateTime> Parse(std::string_view text);
    std::string Text() const;

    template <std::same_as<Json> J>
    friend bool NolviReadJson(const J& j, DateTime& v) {
        auto* s = j.template get_ptr<const typename J::string_t*>();
        if (!s) return false;
        auto parsed = Parse(*s);
        if (!parsed) return false;
        v = *parsed;
        return true;
    }
    template <std::same_as<Json> J>
    friend void NolviWriteJson(J& j, const DateTime& v) {
        j = v.Text();
    }
};

namespace datetime_detail {

// Reads exactly n digits at s[pos]; advances pos.
inline bool Digits(std::string_view s, std::size_t& pos, std::size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    pos += n;
    return true;
}

inline bool Take(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace datetime_detail

inline std::optional<DateTime> DateTime::Parse(std::string_view s) {
    using namespace std::chrono;
    using datetime_detail::Digits;
    using datetime_detail::Take;
    std::size_t pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    if (!Digits(s, pos, 4, y) || !Take(s, pos, '-') || !Digits(s, pos, 2, mo) ||
        !Take(s, pos, '-') || !Digits(s, pos, 2, d))
        return std::nullopt;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok()) return std::nullopt;
    std::int64_t offset = 0;
    if (pos < s.size()) {
        if (!Take(s, pos, ' ') && !Take(s, pos, 'T')) return std::nullopt;
        if (!Digits(s, pos, 2, h) || !Take(s, pos, ':') || !Digits(s, pos, 2, mi) ||
            !Take(s, pos, ':') || !Digits(s, pos, 2, sec))
            return std::nullopt;
        if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
        if (Take(s, pos, '.')) {
            std::size_t start = pos;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
            if (pos == start) return std::nullopt;
        }
        if (Take(s, pos, 'Z')) {
        } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
            int sign = s[pos] == '-' ? -1 : 1;
            ++pos;
            int oh = 0, om = 0;
            // The colon is optional: "+0200" is the same offset as "+02:00".
            if (!Digits(s, pos, 2, oh)) return std::nullopt;
            Take(s, pos, ':');
            if (!Digits(s, pos, 2, om) || oh > 23 || om > 59) return std::nullopt;
            offset = sign * (oh * 3600 + om * 60);
        }
        if (pos != s.size()) return std::nullopt;
    }
    std::int64_t days = sys_days{ymd}.time_since_epoch().count();
    return DateTime{days * 86400 + h * 3600 + mi * 60 + sec - offset};
}

inline std::string DateTime::Text() const {
    using namespace std::chrono;
    // Floor division, so times before 1970 fall on the right day.
    std::int64_t days = unix / 86400, rest = unix % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    year_month_day ymd{sys_days{std::chrono::days{days}}};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                  static_cast<int>(rest % 60));
    return buf;
}

}  // namespace nolvi
