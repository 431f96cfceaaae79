/*
 * Loads the catalogue of race parameters and presets, makes a widget for each parameter that has a
 * template, and decides which widgets show. Init asks for the catalogue, PopulateMenu builds the
 * widgets, and UpdateDependencies runs after that and after edits, ending in CheckPreset, which
 * drops a preset that no longer holds. Choosing a preset resets the values, writes the preset's
 * own and runs the pass again. These steps can set one another off, so a Busy scope holds back a
 * preset change until the outermost scope ends. ParamsJson and PresetText give the result.
 */
#include "roads_events/RaceParams.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/records/RoadRecords.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/RecordDecl.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/RaceParamWidgets.h"

namespace nolvi {
namespace {

constexpr const char* kLaps = "laps";

bool ReadNumber(std::string_view text, double& out) {
    // from_chars takes no leading blanks or plus sign; a server's "5" and "2.5" are what counts.
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Refuses trailing text such as "5km", and also "inf" and "nan", which from_chars would
    // accept.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

bool ReadInt(std::string_view text, int& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Compares as text except for < and >, which compare as numbers: "10" < "9" is false here but
// would be true as text. If either side is no number, < and > fail. An unknown condition repeats
// the outcome of the one before it.
bool Passes(const RaceParams::Depend& depend, const std::string& tested, bool previous) {
    const std::string& cond = depend.cond;
    if (cond == "=") return tested == depend.value;
    if (cond == "!=") return tested != depend.value;
    if (cond == "~") return tested.find(depend.value) != std::string::npos;
    if (cond == "<" || cond == ">") {
        double left = 0, right = 0;
        if (!ReadNumber(tested, left) || !ReadNumber(depend.value, right)) return false;
        return cond == "<" ? left < right : left > right;
    }
    return previous;
}

Cat6Manager* Events() {
    PageManager* pages = PageManager::instance;
    return pages ? pages->Cat6Manager.Get() : nullptr;
}

bool IsLaps(const RaceParamType& widget) {
    return widget.parameter && widget.parameter->name == kLaps;
}

}  // namespace

// Runs the held-back preset change when the outermost scope ends: with two scopes open, the inner
// one brings busy_ to 1 and returns. The flag is cleared before the call, because OnPresetDropDown
// opens a Busy of its own and would otherwise start itself again at its end.
RaceParams::Busy::~Busy() {
    if (--owner_.busy_ > 0 || !owner_.presetPending_) return;
    owner_.presetPending_ = false;
    owner_.OnPresetDropDown();
}

void RaceParams::Init() {
    if (init) return;
    // Set before the request, so a failed request is not repeated by another Init.
    init = true;
    if (Dropdown* list = presetDropdown.Get()) list->ClearOptions();
    GetRaceParams();
}

void RaceParams::GetRaceParams() {
    auto* api = APIManager::instance;
    if (!api) {
        Log::Error("RaceParams: no web API client for the race parameters");
        return;
    }
    // The reply may come after this component is gone, so the callback checks a Ref.
    Ref<RaceParams> self(this);
    api->Call<std::shared_ptr<Data>>(
        "race/params", std::nullopt,
        [self](std::shared_ptr<Data> data) {
            RaceParams* me = self.Get();
            if (!me) return;
            me->raceParamData = std::move(data);
            me->PopulateMenu();
        },
        [](const std::string& error, const std::string&) {
            Log::Info("fail to get race parameters from api: " + error);
        });
}

void RaceParams::PopulateMenu() {
    // A reply without data leaves the existing widgets in place.
    if (!raceParamData) return;
    Data& data = *raceParamData;
    // The widgets are made once per run; should the catalogue come again, the old ones go.
    for (const auto& old : raceParams)
        if (RaceParamType* w = old.Get()) GetEngine().Destroy(&w->GetNode());
    raceParams.clear();
    byPosition_.clear();
    lapParam.Reset();

    // Ids are positions in the catalogue, numbered before any widget is made. A parameter without
    // a template is skipped later but keeps its number, so the ids in conditions and presets still
    // find the right widget.
    for (std::size_t i = 0; i < data.parameters.size(); ++i)
        data.parameters[i]->id = static_cast<int>(i);
    std::vector<std::string> options;
    // Options go in the order of the presets, so the list's index is also the index into presets.
    for (std::size_t i = 0; i < data.presets.size(); ++i) {
        data.presets[i]->id = static_cast<int>(i);
        options.push_back(data.presets[i]->desc);
    }
    if (Dropdown* list = presetDropdown.Get()) {
        list->ClearOptions();
        list->AddOptions(options);
    }

    auto parent = paramParent.lock();
    for (const auto& param : data.parameters) {
        const NodeRef* prefab = nullptr;
        // Choices win over the type: a parameter of type 1 with choices gets a dropdown. A type
        // with no template here makes no widget.
        if (!param->choice.empty())
            prefab = &dropDownTypePrefab;
        else if (param->type == 0)
            prefab = &stringTypePrefab;
        else if (param->type == 1 || param->type == 4)
            prefab = &intTypePrefab;
        else if (param->type == 3)
            prefab = &toggleTypePrefab;
        else if (param->type == 5)
            prefab = &dateTypePrefab;
        auto original = prefab ? prefab->lock() : nullptr;
        if (!original || !parent) continue;
        NodePtr copy = GetEngine().Instantiate(*original, parent.get());
        copy->SetName("Param" + std::to_string(param->id));
        RaceParamType* widget = copy->GetComponent<RaceParamType>();
        if (!widget) continue;
        widget->parameter = param;
        // Goes by the widget found on the copy, not by the type number.
        if (auto* w = dynamic_cast<RaceParamDropDown*>(widget)) {
            w->Set(param->desc, this, param->type, param->choice);
        } else if (auto* w = dynamic_cast<RaceParamString*>(widget)) {
            w->Set(param->desc, this, param->dflt);
        } else if (auto* w = dynamic_cast<RaceParamInt*>(widget)) {
            int min = 0, max = 0;
            // Anything but two whole numbers is no limits.
            if (param->limits.size() != 2 || !ReadInt(param->limits[0], min) ||
                !ReadInt(param->limits[1], max))
                min = max = 0;
            w->Set(param->desc, this, param->dflt, min, max, param->type);
        } else if (auto* w = dynamic_cast<RaceParamToggle*>(widget)) {
            w->Set(param->desc, this, param->dflt == "true");
        } else if (auto* w = dynamic_cast<RaceParamDate*>(widget)) {
            w->Set(param->desc, this);
        }
        raceParams.emplace_back(widget);
        byPosition_[param->id] = widget;
    }

    // Must be set before the pass, which returns at once without it.
    SetupComplete = true;
    selectedPreset = data.presets.empty() ? nullptr : data.presets.front();
    UpdateDependencies();
}

// Null for a parameter that got no widget and for a widget since destroyed; callers skip both.
RaceParamType* RaceParams::WidgetAt(int position) const {
    const auto it = byPosition_.find(position);
    return it == byPosition_.end() ? nullptr : it->second.Get();
}

void RaceParams::Test(RaceParamType& widget, const std::vector<std::shared_ptr<Depend>>& depends) {
    bool first = true;
    bool previous = false;
    for (const auto& depend : depends) {
        // A condition on a parameter without a widget is passed over; if that holds for the whole
        // list, the visibility stays as it was.
        RaceParamType* tested = WidgetAt(depend->id);
        if (!tested) continue;
        if (first && tested != &widget) {
            // Right after the widget it depends on.
            Node& node = widget.GetNode();
            const int after = tested->GetNode().SiblingIndex();
            // Moving a node down shifts those in between up by one. From 2 with the tested widget
            // at 5, index 5 is right behind it; from 7, it is index 6.
            node.SetSiblingIndex(node.SiblingIndex() < after ? after : after + 1);
        }
        first = false;
        // Each condition sets the visibility anew, so the last one tested decides.
        previous = Passes(*depend, tested->currentValue, previous);
        if (previous)
            widget.ActivateParam();
        else
            widget.DeActivateParam();
    }
}

void RaceParams::UpdateDependencies() {
    if (!SetupComplete) return;
    Busy busy(*this);
    for (const auto& ref : raceParams) {
        RaceParamType* widget = ref.Get();
        if (!widget || !widget->parameter) continue;
        // The preset goes before the conditions: a widget outside it or locked by it is hidden
        // without testing them. Hidden widgets keep their values, and ParamsJson still includes
        // them.
        if (!IsPartOfPreset(*widget) || IsLocked(*widget)) {
            widget->DeActivateParam();
        } else if (IsLaps(*widget)) {
            // The form's own laps field stands for it.
            if (!lapParam) lapParam = widget;
            widget->DeActivateParam();
        } else if (widget->parameter->depends.empty()) {
            widget->ActivateParam();
        } else {
            Test(*widget, widget->parameter->depends);
        }
    }
    CheckPreset();
}

void RaceParams::CheckPreset() {
    // Held by its own pointer, because the loop goes on reading the entries after selectedPreset
    // is cleared.
    const std::shared_ptr<Preset> preset = selectedPreset;
    if (!preset) return;
    for (const auto& entry : preset->parameters) {
        // An entry with id 0 names no widget here but demands a looped road. If the road is not
        // looped, the preset goes and the values return to their defaults.
        if (entry->id == 0) {
            if (!RoadIsNotLooped()) continue;
            selectedPreset = nullptr;
            DropPresetList(true);
            ResetToDefault();
            return;
        }
        if (!entry->locked) continue;
        const RaceParamType* widget = WidgetAt(entry->id);
        if (!widget) continue;
        // A locked entry without a value holds the parameter's default.
        const std::string& wanted = entry->value ? *entry->value : widget->defaultValue;
        // Compared as text, so "5" and "5.0" differ. A mismatch drops the preset but keeps the
        // values.
        if (wanted == widget->currentValue) continue;
        selectedPreset = nullptr;
        DropPresetList(false);
    }
}

bool RaceParams::RoadIsNotLooped() const {
    // Shape 0 is the road that is not looped.
    const Cat6Manager* events = Events();
    // Before a road is chosen there is nothing to refuse.
    return events && events->selectedRoadForEvent && events->selectedRoadForEvent->shape == 0;
}

void RaceParams::DropPresetList(bool notify) {
    Dropdown* list = presetDropdown.Get();
    if (!list) return;
    // A notification that reaches OnPresetDropDown inside a Busy scope waits for the scope's end;
    // the silent form raises none.
    if (notify)
        list->SetValue(0);
    else
        list->SetValueWithoutNotify(0);
}

void RaceParams::OnPresetDropDown() {
    if (busy_ > 0) {
        // Several changes while busy collapse into one, since the handler reads the list's current
        // entry when it finally runs.
        presetPending_ = true;
        return;
    }
    Busy busy(*this);
    selectedPreset = nullptr;
    // Clears what an earlier preset wrote to parameters that the new one does not name.
    ResetToDefault();
    const Dropdown* list = presetDropdown.Get();
    if (raceParamData && list) {
        const int at = list->Value();
        if (at >= 0 && static_cast<std::size_t>(at) < raceParamData->presets.size())
            selectedPreset = raceParamData->presets[static_cast<std::size_t>(at)];
    }
    // Values first, then the pass: CheckPreset would otherwise find locked entries still at their
    // defaults and drop the preset just chosen.
    SetPresetParams();
    UpdateDependencies();
}

void RaceParams::SetPresetParams() {
    const std::shared_ptr<Preset> preset = selectedPreset;
    if (!preset || preset->parameters.empty()) return;
    Busy busy(*this);
    // Hidden for now; the pass that OnPresetDropDown runs next shows those that belong.
    for (const auto& ref : raceParams)
        if (RaceParamType* widget = ref.Get()) widget->DeActivateParam();
    for (const auto& entry : preset->parameters) {
        if (entry->id == 0) {
            if (!RoadIsNotLooped()) continue;
            if (PageManager* pages = PageManager::instance)
                pages->ShowCustomPopup("", "A looped road is required for this preset.",
                                       {PageManager::CustomPopupButton(
                                           "OK", [] {}, true)});
            DropPresetList(true);
            // Leaves selectedPreset set; in that same pass CheckPreset meets the entry with id 0,
            // clears the selection and restores the defaults.
            return;
        }
        RaceParamType* widget = WidgetAt(entry->id);
        if (!widget) continue;
        widget->UpdateValue(entry->value ? *entry->value : widget->defaultValue);
    }
}

bool RaceParams::IsPartOfPreset(const RaceParamType& param) const {
    // No preset, or one without entries, excludes nothing.
    if (!selectedPreset || selectedPreset->parameters.empty() || !param.parameter) return true;
    for (const auto& entry : selectedPreset->parameters)
        if (entry->id == param.parameter->id) return true;
    return false;
}

bool RaceParams::IsLocked(const RaceParamType& param) const {
    if (!selectedPreset || !param.parameter) return false;
    for (const auto& entry : selectedPreset->parameters)
        if (entry->id == param.parameter->id) return entry->locked;
    return false;
}

// Laps are spared because SetLaps takes them from the form. A date keeps its value too, as its
// UpdateValue does nothing.
void RaceParams::ResetToDefault() {
    for (const auto& ref : raceParams)
        if (RaceParamType* widget = ref.Get(); widget && !IsLaps(*widget))
            widget->UpdateValue(widget->defaultValue);
}

void RaceParams::Reset() {
    selectedPreset = nullptr;
    DropPresetList(true);
    ResetToDefault();
}

void RaceParams::SetLaps() {
    RaceParamType* laps = lapParam.Get();
    if (!laps) return;
    const Cat6Manager* events = Events();
    const auto& road = events ? events->selectedRoadForEvent : nullptr;
    // A road that is not looped, or none chosen, counts as one lap; a looped road takes the text
    // of the form's field.
    std::string value = "1";
    if (road && road->shape != 0) {
        const InputField* field = events->organizeEventLaps.Get();
        value = field ? field->GetText() : std::string();
    }
    laps->UpdateValue(value);
    // UpdateValue runs no pass, and other widgets may depend on the laps.
    UpdateDependencies();
}

std::string RaceParams::PresetText() const {
    // The id is the preset's position, so the first preset gives "0", the same as no preset.
    return selectedPreset ? std::to_string(selectedPreset->id) : "0";
}

std::optional<std::string> RaceParams::ParamsJson() const {
    Json params = Json::object();
    bool any = false;
    for (const auto& ref : raceParams) {
        const RaceParamType* widget = ref.Get();
        if (!widget || !widget->parameter) continue;
        // Values go in as text whatever the type, so a switch is "true" and not a JSON boolean.
        params[widget->parameter->name] = widget->currentValue;
        any = true;
    }
    if (!any) return std::nullopt;
    // Invalid UTF-8 typed into a field is replaced; the default handler would throw.
    return params.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace nolvi
