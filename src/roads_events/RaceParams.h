#pragma once

// The race-parameter editor of the event form: the server's catalogue of parameters and presets,
// fetched once per app run, one widget per parameter, shown as the chosen preset, its locks, the
// parameters' dependencies and the user's access level allow.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/Record.h"

namespace nolvi {

class Dropdown;
class RaceParamType;

class RaceParams : public Component {
public:
    struct Type {
        std::string name;
        std::string desc;
        NOLVI_RECORD(Type, name, desc);
    };
    struct Scope {
        std::string name;
        std::string desc;
        NOLVI_RECORD(Scope, name, desc);
    };
    struct Depend {
        int id = 0;
        std::string cond;
        std::string value;
        NOLVI_RECORD(Depend, id, cond, value);
    };
    struct Parameter {
        int id = 0;
        std::string name;
        std::string desc;
        int type = 0;
        std::string dflt;
        int scope = 0;
        std::vector<std::string> limits;
        std::vector<std::string> choice;
        std::vector<std::shared_ptr<Depend>> depends;
        NOLVI_RECORD(Parameter, id, name, desc, type, dflt, scope, limits, choice, depends);
    };
    struct Parameter2 {
        int id = 0;
        bool locked = false;
        std::optional<std::string> value;  // none: the parameter's default
        NOLVI_RECORD(Parameter2, id, locked, value);
    };
    struct Preset {
        int id = 0;
        std::string name;
        std::string desc;
        std::vector<std::shared_ptr<Parameter2>> parameters;
        NOLVI_RECORD(Preset, id, name, desc, parameters);
    };
    struct Data {
        std::vector<std::shared_ptr<Type>> types;
        std::vector<std::shared_ptr<Scope>> scopes;
        std::vector<std::shared_ptr<Parameter>> parameters;
        std::vector<std::shared_ptr<Preset>> presets;
        NOLVI_RECORD(Data, types, scopes, parameters, presets);
    };

    // Makes the panel (its preset list and widget container) under parent.
    static RaceParams& Make(Node& parent);

    // Where the widgets go, in list order.
    NodeRef paramParent;
    // The catalogue, kept for the app run; none before the reply.
    std::shared_ptr<Data> raceParamData;
    // One template per widget class (inactive nodes of the panel).
    NodeRef stringTypePrefab, intTypePrefab, toggleTypePrefab, floatTypePrefab, dateTypePrefab,
        dropDownTypePrefab;
    Ref<Dropdown> presetDropdown;
    // The catalogue has been asked for.
    bool init = false;
    // The widgets, one per parameter that got one, in parameter order.
    std::vector<Ref<RaceParamType>> raceParams;
    bool SetupComplete = false;
    // The "laps" widget, once a visibility pass has met it.
    Ref<RaceParamType> lapParam;
    // The preset in force, or none.
    std::shared_ptr<Preset> selectedPreset;

    // The first call asks for the catalogue; later calls do nothing.
    void Init();
    // Back to the first preset, then every widget but "laps" to its default.
    void Reset();
    // Carries the form's laps (on a looped road) into the "laps" parameter.
    void SetLaps();

    // What the form posts: the chosen preset's position ("0" without one), and the parameters
    // as a compact JSON object in widget order; no params while no widget exists.
    std::string PresetText() const;
    std::optional<std::string> ParamsJson() const;

    void GetRaceParams();
    void PopulateMenu();
    // The visibility pass: which widgets show, and whether the preset in force still holds.
    void UpdateDependencies();
    // The preset list's value-changed handler.
    void OnPresetDropDown();
    void SetPresetParams();
    bool IsPartOfPreset(const RaceParamType& param) const;
    bool IsLocked(const RaceParamType& param) const;
    // Every widget but "laps" back to its default.
    void ResetToDefault();

    // The widget of the parameter at a position; nullptr when that parameter got none.
    RaceParamType* WidgetAt(int position) const;

    std::shared_ptr<Component> Clone() const override { return nullptr; }

private:
    // Marks a pass, a preset choice or a preset's application as running. A preset dropped
    // while one runs (the preset list put back on its first entry) is applied once, when the
    // outermost one ends, so the handlers never run inside each other.
    class Busy {
    public:
        explicit Busy(RaceParams& owner) : owner_(owner) { ++owner_.busy_; }
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        RaceParams& owner_;
    };
    // The organisation form's chosen road is known and is no loop.
    bool RoadIsNotLooped() const;
    // Puts the preset list back on its first entry.
    void DropPresetList(bool notify);
    void Test(RaceParamType& widget, const std::vector<std::shared_ptr<Depend>>& depends);
    void CheckPreset();

    // Parameter position -> its widget: positions and widget list indices differ once a
    // parameter got no widget.
    std::map<int, Ref<RaceParamType>> byPosition_;
    int busy_ = 0;
    bool presetPending_ = false;
};

}  // namespace nolvi
