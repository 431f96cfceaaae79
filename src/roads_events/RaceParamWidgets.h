#pragma once

// The race-parameter widgets: one class per kind of input, each a template of the panel copied
// once per parameter. A widget holds the value handed to the event form and the value a reset
// restores; edits by the user run the panel's visibility pass, values set from code do not.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "roads_events/RaceParams.h"

namespace nolvi {

class Button;
class Dropdown;
class InputField;
class Text;
class Toggle;
class ToggleSpriteSwap;

class RaceParamType : public Component {
public:
    int type = 0;
    std::string currentValue;
    std::string defaultValue;
    std::shared_ptr<RaceParams::Parameter> parameter;
    Ref<Text> label;
    Ref<RaceParams> _raceParams;

    // Sets the value from code, without a visibility pass.
    virtual void UpdateValue(const std::string& value) = 0;
    // Shown when the user's access level reaches the parameter's scope.
    void ActivateParam();
    void DeActivateParam();

    void RemapReferences(const CloneMap& map) override;

protected:
    // The label shows the description in capitals, then the suffix as it is.
    void SetLabel(const std::string& text, RaceParams* raceParams, const std::string& suffix = "");
    // The panel's visibility pass, after an edit.
    void RunPass() const;
};

class RaceParamDropDown : public Cloneable<RaceParamDropDown, RaceParamType> {
public:
    Ref<Dropdown> dropdown;
    std::vector<std::string> _values;

    void Set(const std::string& text, RaceParams* raceParams, int paramType,
             const std::vector<std::string>& choices);
    void OnEndEdit();
    // Selects the choice equal to value; a value that is no choice changes nothing.
    void UpdateValue(const std::string& value) override;
    void RemapReferences(const CloneMap& map) override;
};

class RaceParamString : public Cloneable<RaceParamString, RaceParamType> {
public:
    Ref<InputField> input;

    void Set(const std::string& text, RaceParams* raceParams, const std::string& dflt);
    void OnEndEdit();
    void UpdateValue(const std::string& value) override;
    void RemapReferences(const CloneMap& map) override;
};

class RaceParamInt : public Cloneable<RaceParamInt, RaceParamType> {
public:
    Ref<InputField> input;
    int _min = 0;
    int _max = 0;  // 0 or less: no upper limit

    void Set(const std::string& text, RaceParams* raceParams, const std::string& dflt, int min,
             int max, int paramType);
    // Keeps the number within the limits; text that is no whole number changes nothing.
    void OnEndEdit();
    // Not clamped: a preset's value is taken as it is.
    void UpdateValue(const std::string& value) override;
    void RemapReferences(const CloneMap& map) override;
};

class RaceParamToggle : public Cloneable<RaceParamToggle, RaceParamType> {
public:
    Ref<Toggle> toggle;
    Ref<ToggleSpriteSwap> swap;  // none in the panel's own template

    void Set(const std::string& text, RaceParams* raceParams, bool on);
    void OnEndEdit();
    // The value is kept as given; the switch is on only for "true".
    void UpdateValue(const std::string& value) override;
    void RemapReferences(const CloneMap& map) override;
};

class RaceParamDate : public Cloneable<RaceParamDate, RaceParamType> {
public:
    Ref<Text> dateLabel;
    Ref<Text> timeLabel;
    Ref<Button> dateButton;
    Ref<Button> timeButton;
    // Local time as seconds since 1970-01-01 00:00 of the local calendar; the value takes the
    // day from the first and the hour and minute from the second.
    std::int64_t selectedEventDate = 0;
    std::int64_t selectedEventTime = 0;

    void Set(const std::string& text, RaceParams* raceParams);
    void OnEndEdit();
    void ClickDateButton();
    void ClickTimeButton();
    // A date chosen by the user survives presets and resets.
    void UpdateValue(const std::string&) override {}
    void RemapReferences(const CloneMap& map) override;

    // "2026-03-29 18:05:00" from a day and a time of day (local seconds, as above).
    static std::string ValueText(std::int64_t date, std::int64_t time);
    static std::string DateText(std::int64_t local);
    static std::string TimeText(std::int64_t local);

private:
    void Refresh();
};

// No parameter type makes one; kept for the server types to come.
class RaceParamFloat : public Cloneable<RaceParamFloat, RaceParamType> {
public:
    Ref<InputField> input;
    float _min = 0;
    float _max = 0;  // 0 or less: no upper limit

    void Set(const std::string& text, RaceParams* raceParams, const std::string& dflt, float min,
             float max);
    void OnEndEdit();
    void UpdateValue(const std::string& value) override;
    void RemapReferences(const CloneMap& map) override;
};

}  // namespace nolvi
