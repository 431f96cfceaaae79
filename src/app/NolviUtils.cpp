/*
 * Turns Unix times into local date texts, and changes or shortens UTF-8 text without breaking its
 * characters. The date getters all go through FormatLocal, which checks the range, adds the local
 * offset and then expands the pattern run by run. ToUpper decodes one code point at a time, maps
 * it with UpperOf and encodes it again with AppendUtf8. No state is kept here; the clock comes
 * from the current engine.
 */
#include "app/NolviUtils.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/AppLog.h"
#include "app/LocalDateTime.h"
#include "platform/Engine.h"
#include "platform/ui/InputField.h"

namespace nolvi {

namespace {

// 0001-01-01T00:00:00 and 9999-12-31T23:59:59 as Unix seconds: the years a date text can show.
constexpr std::int64_t kMinSeconds = -62135596800;
constexpr std::int64_t kMaxSeconds = 253402300799;

constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};

// Division rounding down, where C++ rounds towards zero: -1 / 1000 is 0 with a remainder and
// differing signs, so 1 is subtracted and the result is -1. The second operand must not be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Without a running engine the offset is 0, so local texts then show UTC.
int LocalOffset(std::int64_t unixSeconds) {
    Engine* engine = Engine::Current();
    return engine ? engine->GetClock().LocalOffsetSeconds(unixSeconds) : 0;
}

// Fills with zeros up to the width but never cuts: 7 at width 2 is "07", 2024 at width 1 is
// "2024".
std::string Padded(std::int64_t value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(value));
    return buf;
}

}  // namespace

int NolviUtils::GetTimestamp() {
    if (Engine* engine = Engine::Current())
        return static_cast<int>(engine->GetClock().UtcSeconds());
    // With no engine the system clock is used, rounded down to whole seconds.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<int>(std::chrono::floor<std::chrono::seconds>(now).count());
}

// Examples: 3661 gives "01:01:01", 86399 gives "23:59:59", 86400 gives "1 day", and 172799 is
// still "1 day" because the rest of a day is dropped.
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
    // NaN and the infinities must go first: converting them to an integer below would be
    // undefined.
    if (!std::isfinite(utcTimeStamp)) return "";
    // The upper bound is one second past the last so that fractions within the final second still
    // pass.
    if (utcTimeStamp < static_cast<double>(kMinSeconds) ||
        utcTimeStamp >= static_cast<double>(kMaxSeconds) + 1)
        return "";
    // Rounding down keeps times before 1970 in the right second: -0.5 becomes -500 ms and then
    // second -1, which is 23:59:59 UTC on 31 December 1969.
    const auto millis = static_cast<std::int64_t>(std::floor(utcTimeStamp * 1000.0));
    const std::int64_t unixSeconds = FloorDiv(millis, 1000);
    const std::int64_t local = unixSeconds + LocalOffset(unixSeconds);
    // The offset can push an instant near either limit out of the permitted years, so the local
    // value is checked again.
    if (local < kMinSeconds || local > kMaxSeconds) return "";
    const LocalDateTime t = LocalDateTime::FromWallSeconds(local);

    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        // Equal neighbouring characters form one field, so "dd/MM/yyyy" splits into dd, /, MM, /
        // and yyyy, and the run's length sets the digit count.
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        const int n = static_cast<int>(run);
        switch (c) {
            case 'y':
                // Only a run of exactly two shortens the year: 2024 is "24" for yy and "2024" for
                // yyyy.
                out += n == 2 ? Padded(t.year % 100, 2) : Padded(t.year, n);
                break;
            case 'M':
                // Three or more letters give the full English name; months count from 1, the table
                // from 0.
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
    // An instant out of range gives an empty date; without this return the result would be a lone
    // blank.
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

namespace {

// The upper-case letter of a lower-case code point, or the code point itself.
char32_t UpperOf(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c < 0xB5) return c;
    if (c == 0xB5) return 0x39C;  // micro sign
    // The capitals lie 0x20 lower, so U+00E9 becomes U+00C9; U+00F7 is the division sign and has
    // no case.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (c == 0xFF) return 0x178;
    // Latin Extended-A: pairs, upper first; from U+0139 and from U+0179 the pairs start odd.
    if (c >= 0x100 && c <= 0x137 && c != 0x131) return (c & 1) ? c - 1 : c;
    if (c == 0x131) return U'I';
    // In these blocks the capital is the odd one: U+013A goes to U+0139, while U+0139 stays.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    if (c >= 0x14A && c <= 0x177) return (c & 1) ? c - 1 : c;
    if (c == 0x17F) return U'S';
    // Greek.
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    // Cyrillic.
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    // The gaps between these ranges hold signs and combining marks, or pairs with the opposite
    // parity, handled next.
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return (c & 1) ? c - 1 : c;
    if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c : c - 1;
    if (c == 0x4CF) return 0x4C0;
    // Latin Extended Additional (Vietnamese and others): pairs, upper first.
    if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return (c & 1) ? c - 1 : c;
    return c;
}

// Writes the shortest UTF-8 form, with six payload bits in each byte after the first: U+00C9
// becomes C3 89. The caller must pass a valid code point, as ToUpper does.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string NolviUtils::ToUpper(std::string_view utf8) {
    std::string out;
    // No mapping needs more bytes than its source character, so this capacity is enough.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that can't start a
        // character, such as a stray continuation byte.
        const std::size_t len = lead < 0x80             ? 1
                                : (lead & 0xE0) == 0xC0 ? 2
                                : (lead & 0xF0) == 0xE0 ? 3
                                : (lead & 0xF8) == 0xF0 ? 4
                                                        : 0;
        // Keeps the lead byte's payload bits. For C3 A9 that is 3, and the loop below makes it (3
        // << 6) | 0x29, or U+00E9.
        char32_t c = len == 1   ? lead
                     : len == 2 ? lead & 0x1F
                     : len == 3 ? lead & 0x0F
                                : lead & 0x07;
        // A sequence cut off by the end of the text fails here, so the loop never reads past the
        // end.
        bool valid = len != 0 && i + len <= utf8.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms and the surrogate range are no text: copied as they are.
        if (valid && ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) ||
                      (len == 4 && c < 0x10000) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
            valid = false;
        // Only one byte is copied before decoding resumes, so a good character right after a
        // broken sequence is still converted.
        if (!valid) {
            out += utf8[i];
            ++i;
            continue;
        }
        AppendUtf8(out, UpperOf(c));  // sharp s stays: it has no upper case in common use
        i += len;
    }
    return out;
}

}  // namespace nolvi

namespace nolvi {

// Counts code points rather than bytes; a name of exactly `keep` characters is left untouched and
// gives false.
bool NolviUtils::CutName(std::string& name, std::size_t keep) {
    if (InputField::CodePointCount(name) <= keep) return false;
    name = AppLog::FirstChars(name, keep);
    return true;
}

}  // namespace nolvi
