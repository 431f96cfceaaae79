/*
 * Answers what a zone's offset from UTC is at a given Unix time, using a compiled TZif file. Load
 * checks the zone name and reads the file into memory, and Parse turns the bytes into transition
 * times, a type index per transition, a table of offsets and, where the footer holds one, a yearly
 * rule. OffsetAt then picks between that table and the rule, which works out its own switch times
 * from calendar arithmetic on day counts. Both readers keep a cursor that moves forward, so fields
 * have to be read in file order.
 */
#include "support/ZoneInfo.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace nolvi::testing {

namespace {

constexpr std::int64_t kDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March, so a leap day falls at the end of its year and month lengths
    // follow one formula. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080,
    // and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Reverses DaysFromCivil but keeps just the calendar year. Day 0 gives era 4, yoe 369 and month 1,
// and since January and February belong to the March-based year before, 1 is added back: 369 +
// 1600 + 1 = 1970.
std::int64_t YearOfDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return yoe + era * 400 + (m <= 2);
}

// Rounds toward negative infinity where plain division rounds toward zero. One second before the
// epoch must fall on day -1, in 1969, not on day 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool IsLeap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, as it indexes the table unchecked.
int DaysInMonth(std::int64_t y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Seconds since the epoch, in the zone's local reckoning, of a rule date in a year.
std::int64_t LocalSecondsOf(const ZoneInfo::Rule::Date& date, std::int64_t year) {
    using Kind = ZoneInfo::Rule::Date::Kind;
    std::int64_t days = 0;
    switch (date.kind) {
        case Kind::Julian1:  // 1..365, February 29 never counted
            // J60 means March 1 in leap years too, so from day 60 on one more day is added there
            // to step over February 29.
            days = DaysFromCivil(year, 1, 1) + date.day - 1 + (IsLeap(year) && date.day >= 60);
            break;
        case Kind::Julian0:  // 0..365, leap days counted
            days = DaysFromCivil(year, 1, 1) + date.day;
            break;
        case Kind::MonthWeekDay: {
            const std::int64_t first = DaysFromCivil(year, date.month, 1);
            // Sunday is 0, so the epoch's Thursday is 4. Adding 7 keeps the remainder from going
            // negative for months before 1970.
            const int firstWeekday =
                static_cast<int>(((first % 7) + 7 + 4) % 7);  // 1970-01-01: Thu
            // Days from the 1st to the first such weekday, plus whole weeks. For M10.5.0 in 2024,
            // October 1 is a Tuesday (2), so this gives 5 + 28 = 33, which the loop takes back to
            // 26: October 27.
            int offset = (date.day - firstWeekday + 7) % 7 + (date.week - 1) * 7;
            while (offset >= DaysInMonth(year, date.month)) offset -= 7;  // week 5: the last one
            days = first + offset;
            break;
        }
    }
    // The time may be negative or exceed 24 hours, so the result can fall on a neighbouring day or
    // further away.
    return days * kDay + date.time;
}

// A cursor over the rule text. A failed read may leave the cursor partway through a field, so
// callers give up instead of trying another form.
class TextReader {
public:
    explicit TextReader(std::string_view text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end is neither digit nor letter, which is what stops the scanning loops
    // there.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    bool Accept(char c) {
        if (Peek() != c) return false;
        ++pos_;
        return true;
    }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    // Needs at least one digit and leaves out untouched on failure. Checking against max after
    // each digit stops a long run of digits before v can overflow.
    bool Number(int max, int& out) {
        if (!IsDigit(Peek())) return false;
        long v = 0;
        while (IsDigit(Peek())) {
            v = v * 10 + (text_[pos_++] - '0');
            if (v > max) return false;
        }
        out = static_cast<int>(v);
        return true;
    }
    // A zone abbreviation: letters, or anything but '>' between angle brackets.
    bool Name() {
        if (Accept('<')) {
            const auto close = text_.find('>', pos_);
            if (close == std::string_view::npos || close == pos_) return false;
            pos_ = close + 1;
            return true;
        }
        const std::size_t start = pos_;
        while (IsAlpha(Peek())) ++pos_;
        return pos_ - start >= 3;
    }
    // [+-]hh[:mm[:ss]] in seconds.
    bool Time(int& seconds) {
        int sign = 1;
        if (Accept('-'))
            sign = -1;
        else
            Accept('+');
        int h = 0, m = 0, s = 0;
        if (!Number(167, h)) return false;
        if (Accept(':')) {
            if (!Number(59, m)) return false;
            if (Accept(':') && !Number(59, s)) return false;
        }
        // The sign covers the whole value: "-5:30" is -(18000 + 1800) = -19800, not -18000 + 1800.
        seconds = sign * (h * 3600 + m * 60 + s);
        return true;
    }
    bool Date(ZoneInfo::Rule::Date& date) {
        using Kind = ZoneInfo::Rule::Date::Kind;
        if (Accept('J')) {
            date.kind = Kind::Julian1;
            if (!Number(365, date.day) || date.day < 1) return false;
        } else if (Accept('M')) {
            date.kind = Kind::MonthWeekDay;
            if (!Number(12, date.month) || date.month < 1 || !Accept('.')) return false;
            if (!Number(5, date.week) || date.week < 1 || !Accept('.')) return false;
            if (!Number(6, date.day)) return false;
        } else {
            date.kind = Kind::Julian0;
            if (!Number(365, date.day)) return false;
        }
        // Without a "/time" part the switch happens at 02:00.
        date.time = 7200;
        if (Accept('/') && !Time(date.time)) return false;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// A cursor over big-endian binary data. U8, U32 and I64 do no bounds check, so Has must have
// covered their bytes beforehand.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    // Subtracting from the size, rather than adding n to pos_, cannot wrap for a huge n, as long
    // as pos_ never passes the end.
    bool Has(std::size_t n) const { return n <= bytes_.size() - pos_; }
    std::size_t Pos() const { return pos_; }
    bool Skip(std::size_t n) {
        if (!Has(n)) return false;
        pos_ += n;
        return true;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(bytes_[pos_++]); }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | U8();
        return v;
    }
    std::int64_t I64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | U8();
        return static_cast<std::int64_t>(v);
    }
    std::string_view Rest() const { return bytes_.substr(pos_); }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

struct Header {
    char version = 0;
    std::uint32_t isutcnt = 0, isstdcnt = 0, leapcnt = 0, timecnt = 0, typecnt = 0, charcnt = 0;
    // Size of the data block that follows, for 4- or 8-byte times.
    std::size_t DataSize(std::size_t timeSize) const {
        // One type index byte goes with each time, and a type takes 6 bytes: a 4-byte offset, a
        // flag and an abbreviation index. With 2 times of 8 bytes, 2 types and 8 abbreviation
        // characters, this is 16 + 2 + 12 + 8 = 38.
        return timecnt * timeSize + timecnt + typecnt * 6 + charcnt + leapcnt * (timeSize + 4) +
               isstdcnt + isutcnt;
    }
};

bool ReadHeader(ByteReader& r, Header& h) {
    if (!r.Has(44)) return false;
    // A braced list is evaluated left to right, so the four reads keep their order.
    const char magic[4] = {static_cast<char>(r.U8()), static_cast<char>(r.U8()),
                           static_cast<char>(r.U8()), static_cast<char>(r.U8())};
    if (std::string_view(magic, 4) != "TZif") return false;
    h.version = static_cast<char>(r.U8());
    r.Skip(15);
    h.isutcnt = r.U32();
    h.isstdcnt = r.U32();
    h.leapcnt = r.U32();
    h.timecnt = r.U32();
    h.typecnt = r.U32();
    h.charcnt = r.U32();
    constexpr std::uint32_t kLimit = 1u << 20;  // far above any real zone; keeps sizes small
    for (auto c : {h.isutcnt, h.isstdcnt, h.leapcnt, h.timecnt, h.typecnt, h.charcnt})
        if (c > kLimit) return false;
    // ZoneInfo::OffsetAt falls back on types_[0], so a file without types is refused.
    return h.typecnt > 0;
}

}  // namespace

std::optional<ZoneInfo::Rule> ZoneInfo::Rule::Parse(std::string_view text) {
    TextReader r(text);
    Rule rule;
    int posix = 0;
    if (!r.Name() || !r.Time(posix)) return std::nullopt;
    // "CET-1" reads as -3600 and becomes 3600, east of UTC.
    rule.stdOffset = -posix;  // POSIX offsets count west of UTC
    if (r.AtEnd()) return rule;
    if (!r.Name()) return std::nullopt;
    rule.hasDst = true;
    // One hour ahead of standard time unless the text gives its own offset.
    rule.dstOffset = rule.stdOffset + 3600;
    if (r.Peek() != ',' && !r.AtEnd()) {
        if (!r.Time(posix)) return std::nullopt;
        rule.dstOffset = -posix;
    }
    if (r.Accept(',')) {
        if (!r.Date(rule.start) || !r.Accept(',') || !r.Date(rule.end)) return std::nullopt;
    } else {
        // The POSIX default when a zone names summer time but gives no dates.
        rule.start = {Date::Kind::MonthWeekDay, 0, 2, 3, 7200};
        // The values follow the field order day, week, month: the first Sunday of November, as the
        // start above is the second Sunday of March.
        rule.end = {Date::Kind::MonthWeekDay, 0, 1, 11, 7200};
    }
    if (!r.AtEnd()) return std::nullopt;
    return rule;
}

int ZoneInfo::Rule::OffsetAt(std::int64_t unixSeconds) const {
    if (!hasDst) return stdOffset;
    const std::int64_t year = YearOfDays(FloorDiv(unixSeconds + stdOffset, kDay));
    // Summer time starts at a standard-time wall clock and ends at a summer-time one.
    const std::int64_t on = LocalSecondsOf(start, year) - stdOffset;
    // For "CET-1CEST,M3.5.0,M10.5.0/3", the start at 02:00 less 3600 and the end at 03:00 less
    // 7200 both come to 01:00 UTC.
    const std::int64_t off = LocalSecondsOf(end, year) - dstOffset;
    // South of the equator summer time spans the new year, so on lies after off and the test is
    // turned round: summer time is whatever lies outside [off, on).
    const bool dst = on < off ? (unixSeconds >= on && unixSeconds < off)
                              : !(unixSeconds >= off && unixSeconds < on);
    return dst ? dstOffset : stdOffset;
}

std::optional<ZoneInfo> ZoneInfo::Parse(std::string_view bytes) {
    ByteReader r(bytes);
    Header h;
    if (!ReadHeader(r, h)) return std::nullopt;
    std::size_t timeSize = 4;
    if (h.version >= '2') {
        // Skip the 32-bit block; the 64-bit one after the second header has the full range.
        if (!r.Skip(h.DataSize(4)) || !ReadHeader(r, h)) return std::nullopt;
        timeSize = 8;
    }
    // One check for the whole block covers the unchecked reads below.
    if (!r.Has(h.DataSize(timeSize))) return std::nullopt;

    ZoneInfo zone;
    zone.transitions_.reserve(h.timecnt);
    for (std::uint32_t i = 0; i < h.timecnt; ++i) {
        // The cast to a signed type keeps 32-bit times before 1970 negative.
        const std::int64_t t = timeSize == 8 ? r.I64() : static_cast<std::int32_t>(r.U32());
        // Times must strictly ascend, because OffsetAt searches them by bisection.
        if (!zone.transitions_.empty() && t <= zone.transitions_.back()) return std::nullopt;
        zone.transitions_.push_back(t);
    }
    zone.typeIndex_.reserve(h.timecnt);
    for (std::uint32_t i = 0; i < h.timecnt; ++i) {
        const std::uint8_t idx = r.U8();
        // Checked here so that OffsetAt can index types_ directly.
        if (idx >= h.typecnt) return std::nullopt;
        zone.typeIndex_.push_back(idx);
    }
    for (std::uint32_t i = 0; i < h.typecnt; ++i) {
        Type type;
        type.offset = static_cast<std::int32_t>(r.U32());
        type.dst = r.U8() != 0;
        r.U8();  // abbreviation index: not needed
        if (type.offset < -25 * 3600 || type.offset > 26 * 3600) return std::nullopt;
        zone.types_.push_back(type);
    }
    // Moves past the unused tables so that the footer is next.
    r.Skip(h.charcnt + h.leapcnt * (timeSize + 4) + h.isstdcnt + h.isutcnt);

    if (timeSize == 8) {
        // Footer: "\n<POSIX TZ rule>\n"; an empty rule is allowed.
        std::string_view rest = r.Rest();
        if (rest.size() >= 2 && rest.front() == '\n') {
            rest.remove_prefix(1);
            const auto nl = rest.find('\n');
            // A rule that does not parse leaves rule_ empty without failing the zone; the last
            // transition's offset then holds from there on.
            if (nl != std::string_view::npos && nl > 0)
                zone.rule_ = Rule::Parse(rest.substr(0, nl));
        }
    }
    return zone;
}

std::optional<ZoneInfo> ZoneInfo::Load(const std::string& ianaName) {
    // Zone names are letters, digits and "_+-" in "/"-separated parts: nothing may climb out.
    if (ianaName.empty() || ianaName.front() == '/' || ianaName.find("..") != std::string::npos)
        return std::nullopt;
    for (char c : ianaName)
        if (!(TextReader::IsAlpha(c) || TextReader::IsDigit(c) || c == '_' || c == '+' ||
              c == '-' || c == '/'))
            return std::nullopt;
    const char* dir = std::getenv("TZDIR");
    const std::string path =
        std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/" + ianaName;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    constexpr std::size_t kMaxSize = 1 << 20;
    // One byte over the limit, so that a file that is too large shows up as got > kMaxSize instead
    // of being cut short unnoticed.
    bytes.resize(kMaxSize + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > kMaxSize) return std::nullopt;
    bytes.resize(got);
    return Parse(bytes);
}

ZoneInfo ZoneInfo::Fixed(int offsetSeconds) {
    ZoneInfo zone;
    zone.types_.push_back({offsetSeconds, false});
    return zone;
}

int ZoneInfo::OffsetAt(std::int64_t unixSeconds) const {
    // A default-constructed zone has no types and counts as UTC.
    if (types_.empty()) return 0;
    if (transitions_.empty()) return rule_ ? rule_->OffsetAt(unixSeconds) : types_[0].offset;
    if (unixSeconds < transitions_.front()) return types_[0].offset;
    // The rule takes over from the last transition itself, not just after it.
    if (rule_ && unixSeconds >= transitions_.back()) return rule_->OffsetAt(unixSeconds);
    const auto it = std::upper_bound(transitions_.begin(), transitions_.end(), unixSeconds);
    // The last transition at or before the time: with transitions 100, 200, 300 and time 200,
    // upper_bound points at 300 and i is 1. The check against front() keeps i from going below 0.
    const auto i = static_cast<std::size_t>(std::distance(transitions_.begin(), it) - 1);
    return types_[typeIndex_[i]].offset;
}

}  // namespace nolvi::testing
