#pragma once

// The events pages' lists: the events of one tab with their start countdowns (taller rows for
// events with a workout, which show its graph), the featured tiles, an event's results and its
// sign-ups.

#include <memory>
#include <string>
#include <vector>

#include "backend/LoginManager.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "roads_events/EventInfo.h"

namespace nolvi {

class Text;
class WebImage;

namespace OptimizedScrollViews::Events {

struct EventParams {
    std::vector<std::shared_ptr<EventInfo>> eventsList;
    // One per event, same index; empty records (id 0) until the row's workout arrives.
    std::vector<std::shared_ptr<APIDef::WorkoutInfo>> Workouts;
};

struct EventItem {
    int index = 0;
    bool normalSlot = true;  // the event has no workout
};

class EventsScroll : public Component {
public:
    // Makes the list under parent (stretched over it), with its two row templates.
    static EventsScroll& Make(Node& parent);

    EventParams parameters;
    std::vector<EventItem> Data;

    // Shows the events; an inactive list stays empty.
    void Setup(std::vector<std::shared_ptr<EventInfo>> events);
    void Clear();

    std::shared_ptr<Component> Clone() const override { return nullptr; }
};

// The sign-ups of an upcoming event, reconciled with each refreshed list so that the rows of the
// riders who stay survive.
class SignedUsersScroll : public Component {
public:
    static SignedUsersScroll& Make(Node& parent);

    void Setup(const std::vector<std::shared_ptr<LoginManager::UserInfo>>& riders);
    void Clear();
    // The riders shown, in row order.
    const std::vector<std::shared_ptr<LoginManager::UserInfo>>& Shown() const { return shown_; }

    std::shared_ptr<Component> Clone() const override { return nullptr; }

private:
    std::vector<std::shared_ptr<LoginManager::UserInfo>> shown_;
};

}  // namespace OptimizedScrollViews::Events

namespace OptimizedScrollViews::Results {

// A finished event's results, the user's own row highlighted and scrolled to mid-height.
class ResultsScroll : public Component {
public:
    static ResultsScroll& Make(Node& parent);

    std::vector<std::shared_ptr<APIDef::EventResult>> RidersList;
    int type = 0;  // 1: no times

    void Setup(std::vector<std::shared_ptr<APIDef::EventResult>> riders, int type);
    void Clear();

    std::shared_ptr<Component> Clone() const override { return nullptr; }
};

}  // namespace OptimizedScrollViews::Results

// One tile of the events page's featured carousel.
class FeaturedMenuItem : public Component {
public:
    // Makes a tile under the carousel's content.
    static FeaturedMenuItem& Make(Node& carousel);

    std::shared_ptr<EventInfo> eventInfo;

    void Set(std::shared_ptr<EventInfo> info);
    void onRaceStatusDownloaded(const std::shared_ptr<APIDef::RaceStatusData>& status);
    void OnClick();

    std::shared_ptr<Component> Clone() const override { return nullptr; }
};

}  // namespace nolvi
