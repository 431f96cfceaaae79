// The race-parameter catalogue comes from the web API and builds the organise form's panel:
// any parameters, types, limits, choices, dependencies (ids anywhere, any condition) and
// presets (entries for any position, locked or not, with or without values). Building, the
// visibility passes, preset choices, resets, laps and the hand-over all end, and what the form
// is handed stays a JSON object of one text per widget and a preset position that exists.
//
// Input: one byte of settings (road, laps), eight bytes of actions, then the catalogue's JSON.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/PageManager.h"
#include "backend/records/RoadRecords.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/RecordDecl.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/RaceParamWidgets.h"
#include "roads_events/RaceParams.h"

using namespace nolvi;

namespace {

class StillClock : public WallClock {
public:
    std::int64_t UtcMillis() const override { return 1'774'720'700'000; }
    int LocalOffsetSeconds(std::int64_t) const override { return 3600; }
    double SteadySeconds() const override { return 0; }
};

// One engine for the run, with the page manager and the events manager the panel reads.
struct World {
    World() {
        Log::SetSink([](LogKind, const std::string&) {});
        Platform platform;
        platform.wallClock = std::make_shared<StillClock>();
        engine = std::make_unique<Engine>(std::move(platform));
        NodePtr shell = engine->CreateNode("MobileAPP");
        auto& pages = shell->AddComponent<PageManager>();
        events = &shell->AddChild("Cat6Manager")->AddComponent<Cat6Manager>();
        pages.Cat6Manager = events;
        page = engine->CreateNode("OrganisePage");
        laps = &page->AddChild("Laps")->AddComponent<InputField>();
        events->organizeEventLaps = laps;
    }
    std::unique_ptr<Engine> engine;
    Cat6Manager* events = nullptr;
    InputField* laps = nullptr;
    NodePtr page;
};

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckHandOver(const RaceParams& params) {
    std::size_t widgets = 0;
    for (const auto& w : params.raceParams)
        if (w.Get()) ++widgets;
    const auto text = params.ParamsJson();
    Check(text.has_value() == (widgets > 0));
    if (text) {
        const Json json = Json::parse(*text, nullptr, false);
        Check(json.is_object() && json.size() <= widgets);
        for (const auto& [key, value] : json.items()) Check(value.is_string());
    }
    const std::string preset = params.PresetText();
    const std::size_t presets = params.raceParamData ? params.raceParamData->presets.size() : 0;
    Check(preset == "0" || std::stoul(preset) < presets);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    if (size < 9) return 0;
    const std::uint8_t settings = data[0];
    const std::uint8_t* actions = data + 1;
    const std::string body(reinterpret_cast<const char*>(data + 9), size - 9);

    auto catalogue = std::make_shared<RaceParams::Data>();
    if (!TryParseRecord(body, catalogue, nullptr) || !catalogue) return 0;

    auto road = std::make_shared<APIDef::RoadForEvent>();
    road->shape = (settings >> 3) & 1;
    world.events->selectedRoadForEvent = (settings & 16) ? road : nullptr;
    world.laps->SetTextWithoutNotify((settings & 32) ? "7" : "x");

    RaceParams& params = RaceParams::Make(*world.page);
    params.raceParamData = catalogue;
    params.PopulateMenu();
    CheckHandOver(params);

    for (int i = 0; i < 8; ++i) {
        const std::uint8_t a = actions[i];
        switch (a % 6) {
            case 0:
                if (Dropdown* list = params.presetDropdown.Get()) list->SetValue(a / 6);
                break;
            case 1:
                params.UpdateDependencies();
                break;
            case 2:
                params.Reset();
                break;
            case 3:
                params.SetLaps();
                break;
            case 4: {
                // A widget takes a preset's or a choice's text, then the pass runs.
                if (params.raceParams.empty()) break;
                RaceParamType* w = params.raceParams[(a / 6) % params.raceParams.size()].Get();
                if (!w) break;
                const auto& presets = catalogue->presets;
                std::string value = std::to_string(a);
                if (!presets.empty() && !presets[a % presets.size()]->parameters.empty()) {
                    const auto& entry = presets[a % presets.size()]->parameters.front();
                    if (entry->value) value = *entry->value;
                }
                w->UpdateValue(value);
                params.UpdateDependencies();
                break;
            }
            default:
                world.events->selectedRoadForEvent =
                    world.events->selectedRoadForEvent ? nullptr : road;
                break;
        }
        CheckHandOver(params);
    }
    world.engine->DestroyImmediate(&params.GetNode());
    return 0;
}
