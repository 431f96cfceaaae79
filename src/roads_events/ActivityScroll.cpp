#include "roads_events/ActivityScroll.h"

#include <utility>

#include "backend/APIDef.h"
#include "platform/ui/ScrollRect.h"

namespace nolvi::OptimizedScrollViews::ActivityBrowser {

ActivityScroll& ActivityScroll::Make(Node& parent) {
    return parent.AddChild("ActivityScroll")->AddComponent<ActivityScroll>();
}

void ActivityScroll::Setup(std::vector<std::shared_ptr<EventInfo>> events, int type, bool) {
    Clear();
    _type = type;
    if (!GetNode().ActiveInHierarchy()) return;
    parameters.eventsList = std::move(events);
    for (const auto& info : parameters.eventsList) {
        parameters.Workouts.push_back(info ? info->workout : nullptr);
        Data.push_back({static_cast<int>(Data.size()), _type});
    }
}

void ActivityScroll::AddEvent(std::shared_ptr<EventInfo> info) {
    parameters.Workouts.push_back(info ? info->workout : nullptr);
    parameters.eventsList.push_back(std::move(info));
    Data.push_back({static_cast<int>(parameters.eventsList.size()) - 1, _type});
}

void ActivityScroll::Clear() {
    parameters.eventsList.clear();
    parameters.Workouts.clear();
    Data.clear();
}

float ActivityScroll::NormalizedPosition() const {
    const auto* scroll = GetNode().GetComponentInChildren<ScrollRect>(true);
    return scroll ? scroll->VerticalNormalizedPosition() : 1;
}

}  // namespace nolvi::OptimizedScrollViews::ActivityBrowser
