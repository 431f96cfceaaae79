#pragma once

#include <optional>
#include <string>

namespace nolvi {

// The unit texts of the app. Every quantity is kept metric and converted only when a text for
// the screen is made, so a change of the unit system shows on the next text that is made.
// PageManager derives from this class, which is how pages reach these as PageManager::...
class PageManagerUnits {
public:
    // True when the logged-in user reads imperial units: the running app's choice (metric
    // without an app). Written only by the account pages; a new app starts metric.
    static bool IsImperial();
    static void SetImperial(bool imperial);
    static const std::string FLAGS_PATH;

    // Numbers are fixed-point with exactly `precision` decimals (negative counts as 0), "." as
    // separator; withUnits appends the unit after one blank.
    static std::string GetKMDistanceStringFromMeters(float meter, bool withUnits, int precision);
    static std::string GetMeterDistanceStringFromMeters(float meter, bool withUnits, int precision);
    static std::string GetSpeedStringFromKPH(float kph, bool withUnits, int precision);
    static std::string GetWeightStringFromKilo(float kg, bool withUnits, int precision);

    static std::string GetKMUnitstring();
    static std::string GetMUnitstring();
    static std::string GetWeightUnitstring();

    static std::string GetHeightStringFromCM(float val);
    // "1m 80cm", whatever the flag.
    static std::string GetMetricHeightStringFromCM(float val);
    // 5' 11", whatever the flag.
    static std::string GetImperialHeightStringFromCM(float val);

    // The flag picture of a country code: FLAGS_PATH and the code in lower case. Only an
    // assigned ISO 3166-1 alpha-2 code (either case) has one; a code from the server that is
    // no country gets none.
    static std::optional<std::string> GetFlagSprite(const std::string& countryCode);

    // Fixed-point text of a single-precision value; shared by the operations above.
    static std::string FormatFixed(float value, int precision);
};

}  // namespace nolvi
