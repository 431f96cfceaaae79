/*
 * Prepares copied input widgets, turns what the user enters into text values and keeps those
 * values beside the controls. Set readies a copy: label, starting value, then the listeners. A
 * user edit reaches OnEndEdit, which stores the accepted text in currentValue and runs the
 * visibility pass of the owning RaceParams; UpdateValue runs no pass, so code can change several
 * widgets in a row. Listeners and picker callbacks hold a Ref to their widget and do nothing once
 * it is gone. Set adds listeners without removing earlier ones, so it belongs once on a copy.
 */
#include "roads_events/RaceParamWidgets.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "app/ToggleSpriteSwap.h"
#include "backend/LoginManager.h"
#include "platform/Ascii.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Pickers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace nolvi {
namespace {

constexpr std::int64_t kDay = 86400;

// A whole number filling the whole text.
bool ReadInt(std::string_view text, int& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The end check refuses "12a", where from_chars stops after 12; a number too large for int is
    // refused through ec.
    return ec == std::errc() && end == text.data() + text.size();
}

bool ReadFloat(std::string_view text, float& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars also reads "inf" and "nan"; the finite check refuses them, since a NaN would slip
    // through both limit comparisons in OnEndEdit.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Gives the shortest text that reads back as the same float, whatever the locale: 0.5 gives "0.5",
// but 100000 gives "1e+05", as that is shorter.
std::string FloatText(float v) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

// The label's limits, shown only when there is an upper one.
template <class N>
std::string LimitsText(N min, N max, std::string (*text)(N)) {
    // Limits 1 and 50 give " (min: 1 max: 50)"; with a max of 0 the label says nothing, even if
    // there is a lower limit.
    if (max <= 0) return "";
    return " (min: " + text(min) + " max: " + text(max) + ")";
}

std::string IntText(int v) {
    return std::to_string(v);
}

// Writes the field without raising its edit event, so filling it from code does not come back
// through OnEndEdit.
void Show(const Ref<InputField>& input, const std::string& text) {
    if (InputField* field = input.Get()) field->SetTextWithoutNotify(text);
}

// Rounds down to the day, not towards zero, so times before 1970 land on the right date: -1 is
// 1969-12-31.
std::chrono::year_month_day Day(std::int64_t local) {
    const auto days = std::chrono::floor<std::chrono::days>(
        std::chrono::sys_seconds{std::chrono::seconds{local}});
    return std::chrono::year_month_day{days};
}

// The remainder of a negative number is negative in C++, hence the second modulo: for -1 it is
// 86399, and the result is -86400, the start of the day before 1970.
std::int64_t Midnight(std::int64_t local) {
    return local - ((local % kDay) + kDay) % kDay;
}

std::int64_t SecondsOfDay(std::int64_t local) {
    return ((local % kDay) + kDay) % kDay;
}

// The local time now, as local calendar seconds.
std::int64_t LocalNow(Engine& engine) {
    const Clock& clock = engine.GetClock();
    const std::int64_t utc = clock.UtcSeconds();
    return utc + clock.LocalOffsetSeconds(utc);
}

}  // namespace

// --- Base --------------------------------------------------------------------------------------

void RaceParamType::ActivateParam() {
    const auto* login = LoginManager::instance;
    const LoginManager::UserInfo* user = login ? login->loggedInUserInfo.get() : nullptr;
    // Without a logged-in user the level is -1, below the 0 assumed for a widget without a
    // parameter, so such a widget stays hidden until someone is logged in.
    const int level = user ? user->race_params_access_level : -1;
    const int scope = parameter ? parameter->scope : 0;
    if (level >= scope) {
        GetNode().SetActive(true);
        return;
    }
    GetNode().SetActive(false);
    Log::Info((parameter ? parameter->name : std::string()) +
              "'param is out of user access level - needed:" + std::to_string(scope) +
              " - we are: " + std::to_string(level));
}

void RaceParamType::DeActivateParam() {
    GetNode().SetActive(false);
}

// A copied template must refer to its own label. Overrides call this first and then map their own
// controls. _raceParams is not mapped here, because Set assigns it on the copy.
void RaceParamType::RemapReferences(const CloneMap& map) {
    RemapComponent(label, map);
}

void RaceParamType::SetLabel(const std::string& text, RaceParams* raceParams,
                             const std::string& suffix) {
    // Stored even when the label is missing, since RunPass needs it after an edit.
    _raceParams = raceParams;
    if (Text* t = label.Get()) t->text = AsciiUpper(text) + suffix;
}

void RaceParamType::RunPass() const {
    if (RaceParams* editor = _raceParams.Get()) editor->UpdateDependencies();
}

// --- Choice list -------------------------------------------------------------------------------

void RaceParamDropDown::Set(const std::string& text, RaceParams* raceParams, int paramType,
                            const std::vector<std::string>& choices) {
    SetLabel(text, raceParams);
    type = paramType;
    _values = choices;
    // The first choice is both the start and the reset value. It is set before the control is
    // checked, so the widget has a value even without a dropdown.
    currentValue = defaultValue = choices.empty() ? std::string() : choices.front();
    Dropdown* control = dropdown.Get();
    if (!control) return;
    control->ClearOptions();
    control->AddOptions(choices);
    // Options and selection are in place before the listener is added, so setting up does not
    // count as an edit.
    control->SetValueWithoutNotify(0);
    Ref<RaceParamDropDown> self(this);
    control->onValueChanged.Add([self](int) {
        if (RaceParamDropDown* me = self.Get()) me->OnEndEdit();
    });
}

void RaceParamDropDown::OnEndEdit() {
    const Dropdown* control = dropdown.Get();
    if (!control) return;
    const int at = control->Value();
    // The dropdown gives an index into _values, which holds the choices in the order they were
    // added; an index outside it leaves the value and the visibility as they were.
    if (at < 0 || static_cast<std::size_t>(at) >= _values.size()) return;
    currentValue = _values[static_cast<std::size_t>(at)];
    RunPass();
}

void RaceParamDropDown::UpdateValue(const std::string& value) {
    for (std::size_t i = 0; i < _values.size(); ++i) {
        // With duplicate choices the first equal one is selected.
        if (_values[i] != value) continue;
        if (Dropdown* control = dropdown.Get()) control->SetValueWithoutNotify(static_cast<int>(i));
        currentValue = value;
        return;
    }
}

void RaceParamDropDown::RemapReferences(const CloneMap& map) {
    RaceParamType::RemapReferences(map);
    RemapComponent(dropdown, map);
}

// --- Text --------------------------------------------------------------------------------------

void RaceParamString::Set(const std::string& text, RaceParams* raceParams,
                          const std::string& dflt) {
    SetLabel(text, raceParams);
    type = 0;
    currentValue = defaultValue = dflt;
    Show(input, dflt);
    Ref<RaceParamString> self(this);
    if (InputField* field = input.Get())
        field->onEndEdit.Add([self](const std::string&) {
            if (RaceParamString* me = self.Get()) me->OnEndEdit();
        });
}

void RaceParamString::OnEndEdit() {
    const InputField* field = input.Get();
    if (!field) return;
    currentValue = field->GetText();
    RunPass();
}

void RaceParamString::UpdateValue(const std::string& value) {
    currentValue = value;
    Show(input, value);
}

void RaceParamString::RemapReferences(const CloneMap& map) {
    RaceParamType::RemapReferences(map);
    RemapComponent(input, map);
}

// --- Whole number ------------------------------------------------------------------------------

void RaceParamInt::Set(const std::string& text, RaceParams* raceParams, const std::string& dflt,
                       int min, int max, int paramType) {
    // Type 4 is an int whose label names its unit: limits 0 and 60 give " (min: 0 max: 60) in
    // seconds". The suffix is kept apart from the text because SetLabel capitalises the text
    // alone.
    std::string suffix = LimitsText<int>(min, max, IntText);
    if (paramType == 4) suffix += " in seconds";
    SetLabel(text, raceParams, suffix);
    type = paramType;
    _min = min;
    _max = max;
    currentValue = defaultValue = dflt;
    Show(input, dflt);
    Ref<RaceParamInt> self(this);
    if (InputField* field = input.Get())
        field->onEndEdit.Add([self](const std::string&) {
            if (RaceParamInt* me = self.Get()) me->OnEndEdit();
        });
}

void RaceParamInt::OnEndEdit() {
    InputField* field = input.Get();
    if (!field) return;
    int number = 0;
    // Refused text stays in the field, while currentValue keeps the last accepted number and no
    // pass runs.
    if (!ReadInt(field->GetText(), number)) return;
    // With limits 1 to 50, "0" becomes "1" and "80" becomes "50". The lower limit holds without an
    // upper one too: with both at 0, "-5" becomes "0".
    if (number < _min)
        field->SetTextWithoutNotify(std::to_string(_min));
    else if (_max > 0 && number > _max)
        field->SetTextWithoutNotify(std::to_string(_max));
    // Read back after the correction, so field and value agree. An accepted number keeps the
    // user's spelling: "007" stays "007".
    currentValue = field->GetText();
    RunPass();
}

void RaceParamInt::UpdateValue(const std::string& value) {
    currentValue = value;
    Show(input, value);
}

void RaceParamInt::RemapReferences(const CloneMap& map) {
    RaceParamType::RemapReferences(map);
    RemapComponent(input, map);
}

// --- On/off ------------------------------------------------------------------------------------

void RaceParamToggle::Set(const std::string& text, RaceParams* raceParams, bool on) {
    SetLabel(text, raceParams);
    type = 3;
    // The value is the text "true" or "false", and UpdateValue and the conditions in RaceParams
    // compare it as text.
    currentValue = defaultValue = on ? "true" : "false";
    Toggle* control = toggle.Get();
    if (!control) return;
    control->SetIsOnWithoutNotify(on);
    Ref<RaceParamToggle> self(this);
    control->onValueChanged.Add([self](bool) {
        if (RaceParamToggle* me = self.Get()) me->OnEndEdit();
    });
}

void RaceParamToggle::OnEndEdit() {
    const Toggle* control = toggle.Get();
    if (!control) return;
    currentValue = control->IsOn() ? "true" : "false";
    RunPass();
}

void RaceParamToggle::UpdateValue(const std::string& value) {
    currentValue = value;
    if (Toggle* control = toggle.Get()) control->SetIsOnWithoutNotify(value == "true");
    // The switch was set without a notification, so the swap is told directly, once the switch has
    // its new state.
    if (ToggleSpriteSwap* s = swap.Get()) s->Set();
}

void RaceParamToggle::RemapReferences(const CloneMap& map) {
    RaceParamType::RemapReferences(map);
    RemapComponent(toggle, map);
    RemapComponent(swap, map);
}

// --- Date and time -----------------------------------------------------------------------------

void RaceParamDate::Set(const std::string& text, RaceParams* raceParams) {
    SetLabel(text, raceParams);
    type = 5;
    // Five minutes ahead, so the default is never already in the past when the form is sent.
    const std::int64_t soon = LocalNow(GetEngine()) + 5 * 60;
    // Both start from the same moment, so the day follows when the five minutes pass midnight:
    // 23:58 gives 00:03 on the next day.
    selectedEventDate = soon;
    selectedEventTime = soon;
    Refresh();
    currentValue = defaultValue = ValueText(selectedEventDate, selectedEventTime);
    Ref<RaceParamDate> self(this);
    if (Button* b = dateButton.Get())
        b->onClick.Add([self] {
            if (RaceParamDate* me = self.Get()) me->ClickDateButton();
        });
    if (Button* b = timeButton.Get())
        b->onClick.Add([self] {
            if (RaceParamDate* me = self.Get()) me->ClickTimeButton();
        });
}

void RaceParamDate::OnEndEdit() {
    currentValue = ValueText(selectedEventDate, selectedEventTime);
    RunPass();
}

void RaceParamDate::ClickDateButton() {
    auto pickers = GetEngine().GetPlatform().pickers;
    if (!pickers) return;
    const auto day = Day(selectedEventDate);
    const Pickers::Date initial{static_cast<int>(day.year()),
                                static_cast<int>(static_cast<unsigned>(day.month())),
                                static_cast<int>(static_cast<unsigned>(day.day()))};
    // The answer may come after the widget was destroyed, so the callback holds a Ref instead of
    // this.
    Ref<RaceParamDate> self(this);
    pickers->PickDate(initial, [self](bool ok, Pickers::Date picked) {
        RaceParamDate* me = self.Get();
        if (!me || !ok) return;
        const std::chrono::year_month_day day{
            std::chrono::year{picked.year}, std::chrono::month{static_cast<unsigned>(picked.month)},
            std::chrono::day{static_cast<unsigned>(picked.day)}};
        // Refuses days such as 30 February before they are turned into seconds; a cancelled picker
        // also leaves the selection as it was.
        if (!day.ok()) {
            Log::Warning("RaceParamDate: the date picker gave no calendar date");
            return;
        }
        // Becomes midnight of the picked day: 1970-01-02 is day 1, so 86400. The time of day is
        // not lost, as it lives in selectedEventTime.
        me->selectedEventDate = std::chrono::sys_days{day}.time_since_epoch().count() * kDay;
        me->Refresh();
        me->OnEndEdit();
    });
}

void RaceParamDate::ClickTimeButton() {
    auto pickers = GetEngine().GetPlatform().pickers;
    if (!pickers) return;
    const std::int64_t ofDay = SecondsOfDay(selectedEventTime);
    // 18:05 is 65100 seconds: 65100 / 3600 is 18, and 65100 / 60 is 1085, which leaves 5 minutes
    // modulo 60.
    const Pickers::Time initial{static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60)};
    Ref<RaceParamDate> self(this);
    pickers->PickTime(initial, [self](bool ok, Pickers::Time picked) {
        RaceParamDate* me = self.Get();
        if (!me || !ok) return;
        if (picked.hour < 0 || picked.hour > 23 || picked.minute < 0 || picked.minute > 59) {
            Log::Warning("RaceParamDate: the time picker gave no time of day");
            return;
        }
        // Today's midnight is just a base, since ValueText takes the day from selectedEventDate.
        // Picking 07:30 adds 25200 and 1800 seconds; the seconds become 0.
        me->selectedEventTime =
            Midnight(LocalNow(me->GetEngine())) + picked.hour * 3600 + picked.minute * 60;
        // Labels first, then the value and the pass, so the labels already show the choice when
        // the pass runs.
        me->Refresh();
        me->OnEndEdit();
    });
}

void RaceParamDate::RemapReferences(const CloneMap& map) {
    RaceParamType::RemapReferences(map);
    RemapComponent(dateLabel, map);
    RemapComponent(timeLabel, map);
    RemapComponent(dateButton, map);
    RemapComponent(timeButton, map);
}

// Joins the day of one value with the hour and minute of the other. Seconds are written as 00,
// although TimeText may show others: a default at 18:05:42 is shown so but handed over as
// 18:05:00.
std::string RaceParamDate::ValueText(std::int64_t date, std::int64_t time) {
    const auto day = Day(date);
    const std::int64_t ofDay = SecondsOfDay(time);
    char text[48];
    // The calendar types cannot go through printf's variable arguments, so each part is cast to
    // the type its format expects.
    std::snprintf(text, sizeof text, "%d-%02u-%02u %02d:%02d:00", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()),
                  static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60));
    return text;
}

std::string RaceParamDate::DateText(std::int64_t local) {
    const auto day = Day(local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

std::string RaceParamDate::TimeText(std::int64_t local) {
    const std::int64_t ofDay = SecondsOfDay(local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(ofDay / 3600),
                  static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60));
    return text;
}

void RaceParamDate::Refresh() {
    if (Text* t = dateLabel.Get()) t->text = DateText(selectedEventDate);
    if (Text* t = timeLabel.Get()) t->text = TimeText(selectedEventTime);
}

// --- Decimal number ----------------------------------------------------------------------------

void RaceParamFloat::Set(const std::string& text, RaceParams* raceParams, const std::string& dflt,
                         float min, float max) {
    SetLabel(text, raceParams, LimitsText<float>(min, max, FloatText));
    _min = min;
    _max = max;
    currentValue = defaultValue = dflt;
    Show(input, dflt);
    Ref<RaceParamFloat> self(this);
    if (InputField* field = input.Get())
        field->onEndEdit.Add([self](const std::string&) {
            if (RaceParamFloat* me = self.Get()) me->OnEndEdit();
        });
}

// Works as for whole numbers: with limits 0.5 to 10, "0.1" becomes "0.5" and "12" becomes "10".
// Text that is no finite number leaves the last accepted value and runs no pass.
void RaceParamFloat::OnEndEdit() {
    InputField* field = input.Get();
    if (!field) return;
    float number = 0;
    if (!ReadFloat(field->GetText(), number)) return;
    if (number < _min)
        field->SetTextWithoutNotify(FloatText(_min));
    else if (_max > 0 && number > _max)
        field->SetTextWithoutNotify(FloatText(_max));
    // Takes the field's text, not the parsed float, so "2.50" is kept as typed.
    currentValue = field->GetText();
    RunPass();
}

void RaceParamFloat::UpdateValue(const std::string& value) {
    currentValue = value;
    Show(input, value);
}

void RaceParamFloat::RemapReferences(const CloneMap& map) {
    RaceParamType::RemapReferences(map);
    RemapComponent(input, map);
}

}  // namespace nolvi
