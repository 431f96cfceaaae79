#pragma once

#include "platform/Math.h"

// The app's one look: a dark phone app on the 1080 x 1920 canvas. Scene files take every
// colour, type size and spacing from here, so pages built at different times still match.
namespace nolvi::theme {

// --- Colours -----------------------------------------------------------------------------------
inline constexpr Color kBackground = Color::Rgb(18, 19, 24);  // behind every page
// Cards stand out from the background by half again its luminance; dimmed text keeps 4.5:1 even
// on a raised surface.
inline constexpr Color kSurface = Color::Rgb(52, 55, 66);        // cards, popups, rows
inline constexpr Color kSurfaceRaised = Color::Rgb(66, 70, 84);  // inputs, secondary buttons
inline constexpr Color kBar = Color::Rgb(12, 13, 17);            // the top bar
// The main action and the selected state, nothing else; dark enough for white text at 4.5:1.
inline constexpr Color kAccent = Color::Rgb(204, 68, 20);
inline constexpr Color kText = Color::White();
inline constexpr Color kTextDim = Color::Rgb(180, 184, 198);  // secondary text, placeholders
inline constexpr Color kDivider = Color::Rgb(84, 88, 102);
inline constexpr Color kScrim = Color{0, 0, 0, 0.6f};       // under a modal popup
inline constexpr Color kScrimLight = Color{0, 0, 0, 0.5f};  // under the wait overlay
inline constexpr Color kToggleOff = Color::Rgb(80, 84, 96);

// --- Type sizes (canvas units) -----------------------------------------------------------------
inline constexpr float kTitleSize = 56;
inline constexpr float kHeadingSize = 48;
inline constexpr float kBodySize = 40;
inline constexpr float kCaptionSize = 32;
inline constexpr float kSmallSize = 26;
inline constexpr float kRideNumberSize = 140;  // power, cadence, speed during a ride
inline constexpr float kRideUnitSize = 36;

// --- Spacing -----------------------------------------------------------------------------------
inline constexpr float kGap = 20;        // between neighbours in a row or column
inline constexpr float kMargin = 40;     // from the screen edge
inline constexpr float kPadding = 40;    // inside a card or popup
inline constexpr float kTouchMin = 120;  // the least height of anything that takes a touch
inline constexpr float kTopBarHeight = 160;

// --- Shapes (corner radii, canvas units) -------------------------------------------------------
inline constexpr float kControlRadius = 20;  // buttons, inputs, list rows, tabs
inline constexpr float kCardRadius = 28;     // cards and popup boxes
inline constexpr float kRound = 10000;       // a pill, or a dot when square

// --- Widgets -----------------------------------------------------------------------------------
struct TextStyle {
    float size;
    Color color;
    bool bold = false;
};

inline constexpr TextStyle kTitleText{kTitleSize, kText, true};
inline constexpr TextStyle kHeadingText{kHeadingSize, kText, true};
inline constexpr TextStyle kBodyText{kBodySize, kText};
inline constexpr TextStyle kSecondaryText{kCaptionSize, kTextDim};

struct ButtonStyle {
    Color fill;
    TextStyle label;
    float height;
    float radius = kControlRadius;
};

inline constexpr ButtonStyle kPrimaryButton{kAccent, {kBodySize, kText, true}, kTouchMin};
inline constexpr ButtonStyle kSecondaryButton{kSurfaceRaised, {kBodySize, kText}, kTouchMin};
// Icon buttons of the top bar: a glyph on the bar's own colour.
inline constexpr ButtonStyle kIconButton{kBar, {64, kText}, kTouchMin, 0};

struct InputStyle {
    Color fill;
    TextStyle text;
    TextStyle placeholder;
    float height;
};

inline constexpr InputStyle kInput{
    kSurfaceRaised, {kBodySize, kText}, {kBodySize, kTextDim}, kTouchMin};

struct ListRowStyle {
    Color fill;
    TextStyle text;
    TextStyle detail;
    float height;
};

inline constexpr ListRowStyle kListRow{kSurface, {kBodySize, kText}, {kCaptionSize, kTextDim}, 140};

struct PopupStyle {
    Color scrim;
    Color box;
    TextStyle title;
    TextStyle message;
    float width;
    float padding;
};

inline constexpr PopupStyle kPopup{kScrim, kSurface, kHeadingText, kBodyText, 900, kPadding};

struct ToggleStyle {
    Color on;
    Color off;
    Color knob;
    float height;
};

inline constexpr ToggleStyle kToggle{kAccent, kToggleOff, kText, kTouchMin};

// --- Riding and states -------------------------------------------------------------------------
// The figures a rider reads from the handlebars: power the largest, the others at the ride size,
// their captions and units at the ride unit size.
inline constexpr float kRidePowerSize = 240;
inline constexpr TextStyle kRidePowerText{kRidePowerSize, kText, true};
inline constexpr TextStyle kRideNumberText{kRideNumberSize, kText, true};
inline constexpr TextStyle kRideCaptionText{kRideUnitSize, kTextDim};
inline constexpr TextStyle kRideUnitText{kRideUnitSize, kTextDim};
// A control that cannot be used now: flat and dimmed, so it never reads as a live button.
inline constexpr ButtonStyle kDisabledButton{kSurface, {kBodySize, kTextDim}, kTouchMin};
// A sensor's link: connected in the accent's light tint (the accent itself is too dark for text
// on a card), not connected dimmed.
inline constexpr Color kAccentText = Color::Rgb(255, 140, 90);
inline constexpr TextStyle kConnectedText{kCaptionSize, kAccentText, true};
inline constexpr TextStyle kNotConnectedText{kCaptionSize, kTextDim};
// The connect or disconnect button of a list row, dark on the row's own surface.
inline constexpr ButtonStyle kRowButton{kBackground, {kCaptionSize, kText, true}, kTouchMin};
inline constexpr ButtonStyle kRowButtonDisabled{kSurface, {kCaptionSize, kTextDim}, kTouchMin};
// A slider: a thin track, its filled part and a round handle inside the track's ends.
struct SliderStyle {
    Color track;
    Color fill;
    Color handle;
    float trackHeight;
    float handleSize;
    float height;  // of the touch area
};
inline constexpr SliderStyle kSlider{kToggleOff, kAccent, kText, 12, 56, kTouchMin};

}  // namespace nolvi::theme
