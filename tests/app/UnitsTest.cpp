/*
 * Pins the exact texts that PageManagerUnits makes from metric input: distances, speeds, weights,
 * heights, unit words and flag sprite names, plus the upper-casing of labels in NolviUtils. Input
 * stays metric in both systems; the flag set by SetImperial decides at call time whether a value
 * is converted and which unit word follows. Since the flag outlives a call, the loops that depend
 * on it set it again before they compare.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app/NolviUtils.h"
#include "app/PageManagerUnits.h"
#include "support/Harness.h"

namespace nolvi {
namespace {

using U = PageManagerUnits;

// The unit system is the running app's; each test's fresh app starts metric.
class UnitsTest : public ::testing::Test {
protected:
    testing::AppHarness h;
};

// One call described once and expected twice: op gets value, withUnits and precision in that
// order, with the same metric value for both systems.
struct ValueCase {
    const char* what;
    std::function<std::string(float, bool, int)> op;
    float value;
    bool withUnits;
    int precision;
    const char* metric;
    const char* imperial;
};

TEST_F(UnitsTest, ValueTextsInBothSystems) {
    // Conversion comes first, then rounding at the asked precision: 12345 m is 12.345 km and 7.671
    // mi, giving 12.35 and 7.67. The precision of -3 acts as 0, so 2.6 km reads 3. The sign is
    // decided after rounding: -0.5 m is -0.0005 km, which becomes -0.001, but -0.00031 mi, which
    // becomes a plain 0.000.
    const ValueCase cases[] = {
        {"km", U::GetKMDistanceStringFromMeters, 12345, true, 2, "12.35 km", "7.67 mi"},
        {"km bare", U::GetKMDistanceStringFromMeters, 12345, false, 2, "12.35", "7.67"},
        {"km precision 0", U::GetKMDistanceStringFromMeters, 1499, true, 0, "1 km", "1 mi"},
        // 1.005 is 1.00499999... in single precision, so it rounds down.
        {"km single precision", U::GetKMDistanceStringFromMeters, 1005, false, 2, "1.00", "0.62"},
        {"km negative precision", U::GetKMDistanceStringFromMeters, 2600, false, -3, "3", "2"},
        {"m", U::GetMeterDistanceStringFromMeters, 100, true, 0, "100 m", "328 ft"},
        {"m one decimal", U::GetMeterDistanceStringFromMeters, 12.25f, true, 1, "12.3 m",
         "40.2 ft"},
        {"speed", U::GetSpeedStringFromKPH, 36, true, 1, "36.0 kph", "22.4 mph"},
        {"speed bare", U::GetSpeedStringFromKPH, 36, false, 0, "36", "22"},
        {"weight", U::GetWeightStringFromKilo, 70, true, 0, "70 kg", "154 lbs"},
        {"weight two decimals", U::GetWeightStringFromKilo, 70, true, 2, "70.00 kg", "154.35 lbs"},
        {"zero", U::GetKMDistanceStringFromMeters, 0, true, 1, "0.0 km", "0.0 mi"},
        // Exact halves round away from zero, never to the even neighbour.
        {"weight half", U::GetWeightStringFromKilo, 72.5f, true, 0, "73 kg", "160 lbs"},
        {"km half", U::GetKMDistanceStringFromMeters, 2500, false, 0, "3", "2"},
        {"km half at two decimals", U::GetKMDistanceStringFromMeters, 125, false, 2, "0.13",
         "0.08"},
        {"half carries", U::GetMeterDistanceStringFromMeters, 999.5f, true, 0, "1000 m", "3279 ft"},
        {"negative half", U::GetSpeedStringFromKPH, -2.5f, false, 0, "-3", "-2"},
        // A value that rounds to zero carries no sign.
        {"negative rounds to zero", U::GetSpeedStringFromKPH, -0.04f, true, 1, "0.0 kph",
         "0.0 mph"},
        {"negative rounds to zero, no decimals", U::GetWeightStringFromKilo, -0.2f, false, 0, "0",
         "0"},
        {"negative zero", U::GetMeterDistanceStringFromMeters, -0.f, false, 2, "0.00", "0.00"},
        {"negative just short of a half", U::GetKMDistanceStringFromMeters, -0.4f, false, 3,
         "0.000", "0.000"},
        {"negative rounds away from zero", U::GetKMDistanceStringFromMeters, -0.5f, false, 3,
         "-0.001", "0.000"},
    };
    for (const auto& c : cases) {
        // The previous case leaves the flag imperial, so metric has to be set again here.
        U::SetImperial(false);
        EXPECT_EQ(c.op(c.value, c.withUnits, c.precision), c.metric) << c.what;
        U::SetImperial(true);
        EXPECT_EQ(c.op(c.value, c.withUnits, c.precision), c.imperial) << c.what;
    }
}

TEST_F(UnitsTest, UnitWordsFollowTheFlag) {
    EXPECT_EQ(U::GetKMUnitstring(), "km");
    EXPECT_EQ(U::GetMUnitstring(), "m");
    EXPECT_EQ(U::GetWeightUnitstring(), "kg");
    U::SetImperial(true);
    EXPECT_EQ(U::GetKMUnitstring(), "mi");
    EXPECT_EQ(U::GetMUnitstring(), "ft");
    EXPECT_EQ(U::GetWeightUnitstring(), "lbs");
}

// The metric form takes whole metres towards zero and leaves the rest in centimetres, which is why
// -1 gives 0m -1cm. The imperial form rounds to whole inches first: 180 cm is 70.87 inches, so 71,
// which splits into 5 feet and 11 inches.
TEST_F(UnitsTest, HeightForms) {
    struct Case {
        float cm;
        const char* metric;
        const char* imperial;
    };
    const Case cases[] = {
        {180, "1m 80cm", "5' 11\""},
        {175.5f, "1m 75.5cm", "5' 9\""},
        {99, "0m 99cm", "3' 3\""},
        {150, "1m 50cm", "4' 11\""},
        // 5.9908 ft: rounded to 72 inches before the split, so never 5' 12".
        // The metric rest is the single-precision 82.600006, written as the float reads back.
        {182.6f, "1m 82.600006cm", "6' 0\""},
        {200, "2m 0cm", "6' 7\""},
        {0, "0m 0cm", "0' 0\""},
        {-0.f, "0m 0cm", "0' 0\""},
        {-1, "0m -1cm", "0' 0\""},
    };
    for (const auto& c : cases) {
        // Both forms ignore the flag; the combined one follows it.
        for (bool imperial : {false, true}) {
            U::SetImperial(imperial);
            EXPECT_EQ(U::GetMetricHeightStringFromCM(c.cm), c.metric) << c.cm;
            EXPECT_EQ(U::GetImperialHeightStringFromCM(c.cm), c.imperial) << c.cm;
            EXPECT_EQ(U::GetHeightStringFromCM(c.cm), imperial ? c.imperial : c.metric) << c.cm;
        }
    }
}

// A code has to be exactly two ASCII letters that form an assigned country code. Case is folded,
// so FR and fr share one sprite. The other inputs give no value instead of a path, and a trailing
// newline is not trimmed off.
TEST_F(UnitsTest, FlagSpritesOnlyForAssignedCountryCodes) {
    struct Case {
        const char* code;
        std::optional<std::string> sprite;
    };
    const Case cases[] = {
        {"fr", "FlagIcons/flag_fr"},
        {"FR", "FlagIcons/flag_fr"},
        {"Gb", "FlagIcons/flag_gb"},
        {"ZW", "FlagIcons/flag_zw"},
        {"ad", "FlagIcons/flag_ad"},
        {"ax", "FlagIcons/flag_ax"},
        // Letters that name no country: unassigned, reserved, user-assigned or three long.
        {"zz", std::nullopt},
        {"aaa", std::nullopt},
        {"usa", std::nullopt},
        {"uk", std::nullopt},
        {"aa", std::nullopt},
        {"xk", std::nullopt},
        {"zx", std::nullopt},
        {"", std::nullopt},
        {"f", std::nullopt},
        {"abcd", std::nullopt},
        {"../x", std::nullopt},
        {"f/", std::nullopt},
        {"f1", std::nullopt},
        {"d\xC3\xA9", std::nullopt},  // "dé": not ASCII
        {"fr\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(U::GetFlagSprite(c.code), c.sprite) << c.code;
    EXPECT_EQ(U::FLAGS_PATH, "FlagIcons/flag_");
}

// Labels are upper-cased in every script riders' and roads' names come in.
TEST_F(UnitsTest, LabelsUpperCaseEveryLetter) {
    // Upper-casing maps one character to one character, so ß and ŉ, whose capitals take two
    // letters, stay as they are. The byte length may still change, as ı becomes the one-byte I.
    // The literals with raw bytes are split because a hex escape would take a following A, B or C
    // as another digit.
    const std::pair<const char*, const char*> cases[] = {
        {"Zürich", "ZÜRICH"},
        {"côte d'azur 2", "CÔTE D'AZUR 2"},
        {"Łódź żółć", "ŁÓDŹ ŻÓŁĆ"},
        {"straße", "STRAßE"},
        {"ÿ ı ĳ ŉ ĸ", "Ÿ I Ĳ ŉ ĸ"},
        {"αθήνα σοφός", "ΑΘΉΝΑ ΣΟΦΌΣ"},
        {"москва ёж", "МОСКВА ЁЖ"},
        {"hà nội", "HÀ NỘI"},
        {"already UPPER", "ALREADY UPPER"},
        {"東京 🚴", "東京 🚴"},
        // Bytes that are no UTF-8 pass unchanged, the letters around them are upper-cased.
        {"a\xC3"
         "b\xFF"
         "c\xC0\xAF",
         "A\xC3"
         "B\xFF"
         "C\xC0\xAF"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NolviUtils::ToUpper(in), out) << in;
}

}  // namespace
}  // namespace nolvi
