#include "roads_events/RaceParams.h"

namespace nolvi {

RaceParams& RaceParams::Make(Node& parent) {
    return parent.AddChild("RaceParams")->AddComponent<RaceParams>();
}

void RaceParams::Init() {}
void RaceParams::Reset() {}
void RaceParams::SetLaps() {}
std::string RaceParams::PresetText() const {
    return "0";
}
std::optional<std::string> RaceParams::ParamsJson() const {
    return std::nullopt;
}

}  // namespace nolvi
