/*
 * Turns metric quantities into display texts, in metric or imperial units, and country codes into
 * flag sprite names. Distances, speeds and weights share one path: IsImperial picks the system,
 * the value is scaled in float, FormatFixed rounds it and WithUnit adds the unit. Heights take
 * their own path, because they are split into two units. The only state involved is the flag on
 * the running App, which is read again on each call.
 */
#include "app/PageManagerUnits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "app/App.h"

namespace nolvi {

const std::string PageManagerUnits::FLAGS_PATH = "FlagIcons/flag_";

namespace {

// Single-precision factors, as every unit text is computed in float.
constexpr float kMilesPerMeter = 0.000621371f;
constexpr float kFeetPerMeter = 3.28084f;
constexpr float kMphPerKph = 0.621371f;
constexpr float kLbsPerKg = 2.205f;
// One hundredth of kFeetPerMeter; change both together, or heights and distances stop agreeing.
constexpr float kFeetPerCm = 0.0328084f;

// Beyond this many decimals a float has nothing left to say.
constexpr int kMaxPrecision = 30;
// The smallest float, 2^-149, has 149 fraction digits; the largest has 39 integer digits.
constexpr int kExactFractionDigits = 149;
// Sign, integer digits, point, fraction digits and 8 spare: room for any finite float written with
// kExactFractionDigits decimals.
constexpr std::size_t kMaxTextLength = 1 + 39 + 1 + kExactFractionDigits + 8;

// The number arrives by value, so the unit is appended to it in place.
std::string WithUnit(std::string number, bool withUnits, const std::string& unit) {
    if (withUnits) number += " " + unit;
    return number;
}

// Shortest text that reads back as the same float, in general notation.
std::string ShortestGeneral(float value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general);
    return std::string(buf, res.ptr);
}

// The officially assigned ISO 3166-1 alpha-2 country codes, sorted. Only these have a flag:
// any other pair of letters is no country and would draw two boxed letters.
constexpr std::array<std::string_view, 249> kCountryCodes = {
    "ad", "ae", "af", "ag", "ai", "al", "am", "ao", "aq", "ar", "as", "at", "au", "aw", "ax", "az",
    "ba", "bb", "bd", "be", "bf", "bg", "bh", "bi", "bj", "bl", "bm", "bn", "bo", "bq", "br", "bs",
    "bt", "bv", "bw", "by", "bz", "ca", "cc", "cd", "cf", "cg", "ch", "ci", "ck", "cl", "cm", "cn",
    "co", "cr", "cu", "cv", "cw", "cx", "cy", "cz", "de", "dj", "dk", "dm", "do", "dz", "ec", "ee",
    "eg", "eh", "er", "es", "et", "fi", "fj", "fk", "fm", "fo", "fr", "ga", "gb", "gd", "ge", "gf",
    "gg", "gh", "gi", "gl", "gm", "gn", "gp", "gq", "gr", "gs", "gt", "gu", "gw", "gy", "hk", "hm",
    "hn", "hr", "ht", "hu", "id", "ie", "il", "im", "in", "io", "iq", "ir", "is", "it", "je", "jm",
    "jo", "jp", "ke", "kg", "kh", "ki", "km", "kn", "kp", "kr", "kw", "ky", "kz", "la", "lb", "lc",
    "li", "lk", "lr", "ls", "lt", "lu", "lv", "ly", "ma", "mc", "md", "me", "mf", "mg", "mh", "mk",
    "ml", "mm", "mn", "mo", "mp", "mq", "mr", "ms", "mt", "mu", "mv", "mw", "mx", "my", "mz", "na",
    "nc", "ne", "nf", "ng", "ni", "nl", "no", "np", "nr", "nu", "nz", "om", "pa", "pe", "pf", "pg",
    "ph", "pk", "pl", "pm", "pn", "pr", "ps", "pt", "pw", "py", "qa", "re", "ro", "rs", "ru", "rw",
    "sa", "sb", "sc", "sd", "se", "sg", "sh", "si", "sj", "sk", "sl", "sm", "sn", "so", "sr", "ss",
    "st", "sv", "sx", "sy", "sz", "tc", "td", "tf", "tg", "th", "tj", "tk", "tl", "tm", "tn", "to",
    "tr", "tt", "tv", "tw", "tz", "ua", "ug", "um", "us", "uy", "uz", "va", "vc", "ve", "vg", "vi",
    "vn", "vu", "wf", "ws", "ye", "yt", "za", "zm", "zw",
};

}  // namespace

std::string PageManagerUnits::FormatFixed(float value, int precision) {
    // The cap also keeps the index of the rounding digit below inside the 149 fraction digits that
    // are written.
    precision = std::clamp(precision, 0, kMaxPrecision);
    if (!std::isfinite(value)) {
        char buf[16];
        auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        return res.ec != std::errc() ? "0" : std::string(buf, res.ptr);
    }
    // The exact decimal expansion (no float has more fraction digits), rounded by hand: a half
    // goes away from zero, as display texts round (72.5 kg reads "73"), where the library's
    // own rounding would give the even neighbour.
    char buf[kMaxTextLength];
    auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, kExactFractionDigits);
    if (res.ec != std::errc()) return "0";
    std::string text(buf, res.ptr);
    // The point is always found, since a fixed text with 149 decimals contains one.
    const std::size_t dot = text.find('.');
    const std::size_t cut = dot + 1 + static_cast<std::size_t>(precision);
    // The expansion is exact, so the first dropped digit alone decides. 72.5 at precision 0 looks
    // at the "5" and goes up; 2.675f is really 2.67499995..., so at precision 2 it looks at the
    // "4" and stays "2.67".
    const bool roundUp = text[cut] >= '5';
    // At precision 0 the point goes too, leaving bare integer digits.
    text.resize(precision == 0 ? dot : cut);
    if (roundUp) {
        // Adds one to the last kept digit and carries leftwards, stepping over the point. 9.96 at
        // precision 1 is cut to "9.9"; both nines turn to 0 and the carry is left over.
        std::size_t i = text.size();
        bool carry = true;
        while (carry && i > 0) {
            char& c = text[--i];
            if (c == '.') continue;
            if (c < '0' || c > '9') {
                // The minus sign was reached: step back behind it, so that a leftover carry is
                // inserted after the sign and "-9.9" becomes "-10.0".
                ++i;
                break;
            }
            carry = c == '9';
            c = carry ? '0' : static_cast<char>(c + 1);
        }
        // All digits were nines, so the number grows by one digit: "0.0" becomes "10.0".
        if (carry) text.insert(i, 1, '1');
    }
    // A value that rounds to zero reads "0", never "-0".
    if (text[0] == '-' && text.find_first_of("123456789") == std::string::npos) text.erase(0, 1);
    return text;
}

std::string PageManagerUnits::GetKMDistanceStringFromMeters(float meter, bool withUnits,
                                                            int precision) {
    // Scaling comes before rounding, so precision applies to the unit shown: 5000 m at precision 1
    // is 3.106855 miles and reads "3.1 mi".
    if (IsImperial()) {
        const float miles = meter * kMilesPerMeter;
        return WithUnit(FormatFixed(miles, precision), withUnits, "mi");
    }
    const float km = meter / 1000.f;
    return WithUnit(FormatFixed(km, precision), withUnits, "km");
}

std::string PageManagerUnits::GetMeterDistanceStringFromMeters(float meter, bool withUnits,
                                                               int precision) {
    if (IsImperial()) {
        const float feet = meter * kFeetPerMeter;
        return WithUnit(FormatFixed(feet, precision), withUnits, "ft");
    }
    return WithUnit(FormatFixed(meter, precision), withUnits, "m");
}

std::string PageManagerUnits::GetSpeedStringFromKPH(float kph, bool withUnits, int precision) {
    if (IsImperial()) {
        const float mph = kph * kMphPerKph;
        return WithUnit(FormatFixed(mph, precision), withUnits, "mph");
    }
    return WithUnit(FormatFixed(kph, precision), withUnits, "kph");
}

std::string PageManagerUnits::GetWeightStringFromKilo(float kg, bool withUnits, int precision) {
    // 70 kg at precision 0 is 154.35 and reads "154 lbs".
    if (IsImperial()) {
        const float lbs = kg * kLbsPerKg;
        return WithUnit(FormatFixed(lbs, precision), withUnits, "lbs");
    }
    return WithUnit(FormatFixed(kg, precision), withUnits, "kg");
}

bool PageManagerUnits::IsImperial() {
    const App* app = App::Current();
    return app && app->isImperial;
}

void PageManagerUnits::SetImperial(bool imperial) {
    // Without a running app the choice is dropped, and IsImperial goes on answering metric.
    if (App* app = App::Current()) app->isImperial = imperial;
}

// These three return the same unit names that the text functions append, for use beside a number
// made with withUnits false. A unit renamed in one place must be renamed in the other.
std::string PageManagerUnits::GetKMUnitstring() {
    return IsImperial() ? "mi" : "km";
}
std::string PageManagerUnits::GetMUnitstring() {
    return IsImperial() ? "ft" : "m";
}
std::string PageManagerUnits::GetWeightUnitstring() {
    return IsImperial() ? "lbs" : "kg";
}

std::string PageManagerUnits::GetHeightStringFromCM(float val) {
    return IsImperial() ? GetImperialHeightStringFromCM(val) : GetMetricHeightStringFromCM(val);
}

std::string PageManagerUnits::GetMetricHeightStringFromCM(float val) {
    // Infinity and NaN read as "0m 0cm"; fmod of an infinity would give NaN.
    if (!std::isfinite(val)) val = 0;
    // Adding 0 turns a truncated -0 into 0, so 50 cm below zero reads "0m", not "-0m".
    const float metres = std::trunc(val / 100.f) + 0.f;
    // fmod keeps the sign of val, as trunc does, so both parts carry it: 180.5 gives "1m 80.5cm"
    // and -180 gives "-1m -80cm". The centimetres keep their fraction, while the metres are whole.
    const float rest = std::fmod(val, 100.f) + 0.f;
    return FormatFixed(metres, 0) + "m " + ShortestGeneral(rest) + "cm";
}

std::string PageManagerUnits::GetImperialHeightStringFromCM(float val) {
    if (!std::isfinite(val)) val = 0;
    const float feet = val * kFeetPerCm;
    // Round to whole inches first: splitting first would turn 5.99 ft into 5' 12".
    const double inchesD = std::clamp(static_cast<double>(feet) * 12.0, -1e12, 1e12);
    const std::int64_t totalInches = std::llround(inchesD);
    // Dividing the magnitude gives a single leading minus; with a negative total both / and %
    // would yield negative parts. A height that rounds to 0 inches gets no sign.
    const std::int64_t magnitude = totalInches < 0 ? -totalInches : totalInches;
    const std::string sign = totalInches < 0 ? "-" : "";
    return sign + std::to_string(magnitude / 12) + "' " + std::to_string(magnitude % 12) + "\"";
}

std::optional<std::string> PageManagerUnits::GetFlagSprite(const std::string& countryCode) {
    // The size counts bytes, so a single two-byte UTF-8 letter passes here and is turned away by
    // the letter check below.
    if (countryCode.size() != 2) return std::nullopt;
    std::string lower;
    for (char c : countryCode) {
        if (c >= 'A' && c <= 'Z') {
            lower += static_cast<char>(c - 'A' + 'a');
        } else if (c >= 'a' && c <= 'z') {
            lower += c;
        } else {
            return std::nullopt;
        }
    }
    // The binary search relies on kCountryCodes being sorted; a code added out of order could be
    // missed. "NL" gives "FlagIcons/flag_nl", and "zz" gives nothing.
    if (!std::binary_search(kCountryCodes.begin(), kCountryCodes.end(), lower)) return std::nullopt;
    return FLAGS_PATH + lower;
}

}  // namespace nolvi
