#pragma once

#include <string>
#include <string_view>

namespace nolvi {

// The app's clock and date-text conventions. Stateless; local texts follow the device's time
// zone (the engine clock's local offset, daylight saving included).
//
// The device's locale patterns are fixed here, the same on every device:
//   short date "dd/MM/yyyy"   long date "d MMMM yyyy" (English month names)   short time "HH:mm"
class NolviUtils {
public:
    // The on-screen modules of the Screen App's riding view, by number.
    enum class HidableUIElements : int {
        SocialModule = 0,
        SensorStatusModule = 1,
        SegmentModule = 2,
        SessionModule = 3,
        ChatModule = 4,
    };

    static constexpr std::string_view kShortDatePattern = "dd/MM/yyyy";
    static constexpr std::string_view kLongDatePattern = "d MMMM yyyy";
    static constexpr std::string_view kShortTimePattern = "HH:mm";

    // Whole UTC seconds since the Unix epoch, the fraction cut off.
    static int GetTimestamp();

    // "hh:mm:ss" below one day, else whole days: "1 day", "2 days". A time already past counts
    // as zero.
    static std::string TimeUntilSeconds(int seconds);

    // Local short date and short time, joined by one blank.
    static std::string GetHumanReadableDate(double utcTimeStamp);
    static std::string GetNiceDate(double utcTimeStamp);
    static std::string GetShortDate(double utcTimeStamp);
    static std::string GetHumanReadableTime(double utcTimeStamp);

    // The local date and time of a Unix time in a pattern of yyyy, yy, MMMM, MM, M, dd, d, HH, H,
    // mm, ss; other characters are copied. Fractions are kept to the millisecond. An instant
    // outside the years 1 to 9999 (or not a number) gives an empty text.
    static std::string FormatLocal(double utcTimeStamp, std::string_view pattern);

    // A label's text in upper case, for the letters of the Latin, Greek and Cyrillic scripts
    // (names of roads and riders are UTF-8 and not only ASCII). Other characters, and bytes that
    // are no UTF-8, are copied unchanged.
    static std::string ToUpper(std::string_view utf8);

    // Shortens a name kept in a shared record to its first `keep` characters (UTF-8 code points,
    // never inside a sequence) when it has more; true when it was cut.
    static bool CutName(std::string& name, std::size_t keep);
};

}  // namespace nolvi
