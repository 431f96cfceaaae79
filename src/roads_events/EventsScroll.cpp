#include "roads_events/EventsScroll.h"

#include <utility>

#include "backend/APIDef.h"

namespace nolvi {

namespace OptimizedScrollViews::Events {

EventsScroll& EventsScroll::Make(Node& parent) {
    return parent.AddChild("EventsScroll")->AddComponent<EventsScroll>();
}

void EventsScroll::Setup(std::vector<std::shared_ptr<EventInfo>> events) {
    Clear();
    if (!GetNode().ActiveInHierarchy()) return;
    parameters.eventsList = std::move(events);
    for (std::size_t i = 0; i < parameters.eventsList.size(); ++i) {
        const auto& info = parameters.eventsList[i];
        parameters.Workouts.push_back(std::make_shared<APIDef::WorkoutInfo>());
        Data.push_back(
            {static_cast<int>(i), !info || !info->roadInfo || info->roadInfo->workout_id.empty()});
    }
}

void EventsScroll::Clear() {
    parameters.eventsList.clear();
    parameters.Workouts.clear();
    Data.clear();
}

SignedUsersScroll& SignedUsersScroll::Make(Node& parent) {
    return parent.AddChild("SignedUsersScroll")->AddComponent<SignedUsersScroll>();
}

void SignedUsersScroll::Setup(const std::vector<std::shared_ptr<LoginManager::UserInfo>>& riders) {
    shown_ = riders;
}

void SignedUsersScroll::Clear() {
    shown_.clear();
}

}  // namespace OptimizedScrollViews::Events

namespace OptimizedScrollViews::Results {

ResultsScroll& ResultsScroll::Make(Node& parent) {
    return parent.AddChild("ResultsScroll")->AddComponent<ResultsScroll>();
}

void ResultsScroll::Setup(std::vector<std::shared_ptr<APIDef::EventResult>> riders, int t) {
    type = t;
    RidersList = std::move(riders);
}

void ResultsScroll::Clear() {
    RidersList.clear();
}

}  // namespace OptimizedScrollViews::Results

FeaturedMenuItem& FeaturedMenuItem::Make(Node& carousel) {
    return carousel.AddChild("FeaturedMenuItem")->AddComponent<FeaturedMenuItem>();
}

void FeaturedMenuItem::Set(std::shared_ptr<EventInfo> info) {
    eventInfo = std::move(info);
}

void FeaturedMenuItem::onRaceStatusDownloaded(const std::shared_ptr<APIDef::RaceStatusData>&) {}

void FeaturedMenuItem::OnClick() {}

}  // namespace nolvi
