#pragma once

// The events pages' lists: the events of one tab with their start countdowns (taller rows for
// events with a workout, which show its graph), the featured tiles, an event's results and its
// sign-ups.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/LoginManager.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/Routine.h"
#include "platform/ui/Graphic.h"
#include "roads_events/EventInfo.h"

namespace nolvi {

class Button;
class Image;
class KeptRowsList;
class RecyclingList;
class Text;
class WebImage;
class WorkoutGraph;

namespace OptimizedScrollViews::Events {

class EventsScroll;

struct EventParams {
    std::vector<std::shared_ptr<EventInfo>> eventsList;
    // One per event, same index; empty records (id 0) until the row's workout arrives.
    std::vector<std::shared_ptr<APIDef::WorkoutInfo>> Workouts;
    // The row templates, kept inactive under the list.
    NodeRef workoutPrefab, simplePrefab;
};

struct EventItem {
    int index = 0;
    bool normalSlot = true;  // the event has no workout
};

// The view of an event row without workout, its parts found by path under the row. Its height
// (kHeight, or the workout row's) is the list's to give.
class EventItemHolder : public std::enable_shared_from_this<EventItemHolder> {
public:
    static constexpr float kHeight = 280;

    explicit EventItemHolder(Node& row) : root(row.Weak()) {}
    virtual ~EventItemHolder() = default;

    NodeRef root;
    Ref<Text> nameTxt, ownerTxt, startTxt;
    Ref<Image> ownerFlag;
    Ref<WebImage> banner;
    NodeRef ttIcon, eliIcon;
    Ref<Button> button;
    // The workout of a workout row once it arrived; none before.
    std::shared_ptr<APIDef::WorkoutInfo> assignedWorkout;
    std::shared_ptr<EventInfo> eventInfo;  // the event shown
    Ref<EventsScroll> owner;

    virtual void CollectViews();
    virtual void UpdateView(const std::shared_ptr<EventInfo>& event,
                            const std::shared_ptr<APIDef::WorkoutInfo>& workout);
    virtual bool IsWorkoutView() const { return false; }
};

// The taller row of an event with a workout: the workout's graph under the texts.
class EventItemHolderWorkout : public EventItemHolder {
public:
    static constexpr float kHeight = 500;

    explicit EventItemHolderWorkout(Node& row) : EventItemHolder(row) {}

    Ref<WorkoutGraph> graph;

    void CollectViews() override;
    void UpdateView(const std::shared_ptr<EventInfo>& event,
                    const std::shared_ptr<APIDef::WorkoutInfo>& workout) override;
    bool IsWorkoutView() const override { return true; }
};

class EventsScroll : public Component {
public:
    static constexpr const char* kTick = "waitCheckData";

    // Makes the list under parent (stretched over it), with its two row templates.
    static EventsScroll& Make(Node& parent);

    EventParams parameters;
    std::vector<EventItem> Data;
    // Every row view made since the last Clear.
    std::vector<std::shared_ptr<EventItemHolder>> items;
    // Unscaled seconds since start-up when the list was last hidden.
    double disabledTime = 0;
    // Opens a tapped row's event; the events pages' detail page when empty.
    std::function<void(std::shared_ptr<EventInfo>, std::shared_ptr<APIDef::WorkoutInfo>)>
        openEventDetail;

    // Shows the events; an inactive list stays empty.
    void Setup(std::vector<std::shared_ptr<EventInfo>> events);
    void Clear();
    // The start text of a row.
    static void checkRaceStatus(const EventInfo& eventInfo, Text* startTxt);
    // The row node of a row, or nullptr while it has not been shown.
    Node* RowFor(int itemIndex) const;

    std::shared_ptr<Component> Clone() const override { return nullptr; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    NodePtr CreateViewsHolder(Node& content, int itemIndex);
    void CountDown(int seconds);
    void RewriteAll();
    void StartTick();
    Routine waitCheckData();

    Ref<KeptRowsList> list_;
};

// The sign-ups of an upcoming event, reconciled with each refreshed list so that the rows of the
// riders who stay survive.
class SignedUsersScroll : public Component {
public:
    static constexpr Color defaultTxtColor = Color::Rgb(255, 255, 255);
    static constexpr Color selectedTxtColor = Color::Rgb(255, 255, 255);

    static SignedUsersScroll& Make(Node& parent);

    void Setup(const std::vector<std::shared_ptr<LoginManager::UserInfo>>& riders);
    void Clear();
    // The riders shown, in row order.
    const std::vector<std::shared_ptr<LoginManager::UserInfo>>& Shown() const { return shown_; }
    RecyclingList* List() const;

    std::shared_ptr<Component> Clone() const override { return nullptr; }

protected:
    void OnDisable() override;

private:
    void Fill(Node& row, int index);

    std::vector<std::shared_ptr<LoginManager::UserInfo>> shown_;
    std::set<std::string> usersIds_;
    Ref<RecyclingList> list_;
};

}  // namespace OptimizedScrollViews::Events

namespace OptimizedScrollViews::Results {

// A finished event's results, the user's own row highlighted and scrolled to mid-height.
class ResultsScroll : public Component {
public:
    static constexpr Color defaultBgColor = Color::Rgb(30, 40, 55);
    static constexpr Color defaultTxtColor = Color::Rgb(140, 140, 150);
    static constexpr Color selectedBgColor = Color::Rgb(40, 100, 230);
    static constexpr Color selectedTxtColor = Color::Rgb(255, 255, 255);

    static ResultsScroll& Make(Node& parent);

    std::vector<std::shared_ptr<APIDef::EventResult>> RidersList;
    int type = 0;  // 1: no times

    void Setup(std::vector<std::shared_ptr<APIDef::EventResult>> riders, int type);
    void Clear();
    // A result's time: hours of the day, minutes, seconds and milliseconds.
    static std::string FormatTime(int milliseconds);
    RecyclingList* List() const;

    std::shared_ptr<Component> Clone() const override { return nullptr; }

protected:
    // A list set up while hidden (its tab not chosen yet) has no view to measure: the scroll to
    // the own row waits until it shows.
    void OnEnable() override;

private:
    void Fill(Node& row, int index);
    void ScrollToOwnRow();

    Ref<RecyclingList> list_;
    bool scrollPending_ = false;
};

}  // namespace OptimizedScrollViews::Results

// One tile of the events page's featured carousel.
class FeaturedMenuItem : public Component {
public:
    // Makes a tile under the carousel's content.
    static FeaturedMenuItem& Make(Node& carousel);

    Ref<Text> nameLabel, dateLabel;
    Ref<WebImage> webImage;
    std::shared_ptr<EventInfo> eventInfo;
    // Opens the tile's event; the events pages' detail page when empty.
    std::function<void(std::shared_ptr<EventInfo>)> openEventDetail;

    void Set(std::shared_ptr<EventInfo> info);
    void onRaceStatusDownloaded(const std::shared_ptr<APIDef::RaceStatusData>& status);
    void OnClick();

    std::shared_ptr<Component> Clone() const override { return nullptr; }

protected:
    void OnDestroy() override;
};

}  // namespace nolvi
