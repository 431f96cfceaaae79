#pragma once

// The activity list: rows of EventInfo records of one kind at a time (road rows, event rows with
// their start texts kept current each second, or workout rows with the workout's graph). A row
// view is made when its row first shows and is never bound to another row, so a late reply
// always writes into the row that asked.

#include <functional>
#include <memory>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/Routine.h"
#include "roads_events/EventInfo.h"

namespace nolvi {

class Button;
class Image;
class KeptRowsList;
class Text;
class WebImage;
class WorkoutGraph;

namespace OptimizedScrollViews::ActivityBrowser {

class ActivityScroll;

struct EventParams {
    // The rows' records, in row order; the list's own (Setup takes the caller's list).
    std::vector<std::shared_ptr<EventInfo>> eventsList;
    // Entry i is record i's workout (often empty).
    std::vector<std::shared_ptr<APIDef::WorkoutInfo>> Workouts;
    // The row templates, kept inactive under the list.
    NodeRef workoutPrefab, roadPrefab, eventPrefab;
};

struct EventItem {
    int index = 0;  // position of the row's record in eventsList
    int type = 0;   // the row kind it was made with
};

// The view of one road or event row, its parts found by path under the row.
class EventItemHolder : public std::enable_shared_from_this<EventItemHolder> {
public:
    static constexpr float kRowHeight = 280;

    explicit EventItemHolder(Node& row) : root(row.Weak()) {}
    virtual ~EventItemHolder() = default;

    NodeRef root;
    Ref<Text> titleTxt, typeTxt, startsInTxt, timeTxt, countryTxt, distanceTxt, elevTxt, gradeTxt,
        peopleTxt, ifTxt, tssTxt;
    Ref<Image> flagImg;
    Ref<WebImage> bannerImg;
    Ref<Button> button, deleteBtn;
    NodeRef tpIcon;
    // The workout the row stands for, or none.
    std::shared_ptr<APIDef::WorkoutInfo> assignedWorkout;
    // The record the row shows; the tick writes its start texts.
    std::shared_ptr<EventInfo> eventInfo;
    int itemIndex = -1;

    virtual void CollectViews();
    virtual void UpdateSize();
    virtual void UpdateView(ActivityScroll& list, const std::shared_ptr<EventInfo>& model,
                            const std::shared_ptr<APIDef::WorkoutInfo>& workout);
    virtual bool IsWorkoutView() const { return false; }

protected:
    // The road figures, the same for road and event rows.
    void ShowRoad(const APIDef::RoadInfo& road);
    void CountRiders(const std::shared_ptr<EventInfo>& model);
    void CountSubscribers(const std::shared_ptr<EventInfo>& model);
};

// The view of one workout row: the workout's graph, its IF and TSS, and the delete button of an
// uploaded workout.
class EventItemHolderWorkout : public EventItemHolder {
public:
    explicit EventItemHolderWorkout(Node& row) : EventItemHolder(row) {}

    Ref<WorkoutGraph> graph;
    float size = kRowHeight;

    void CollectViews() override;
    void UpdateSize() override;
    void UpdateView(ActivityScroll& list, const std::shared_ptr<EventInfo>& model,
                    const std::shared_ptr<APIDef::WorkoutInfo>& workout) override;
    bool IsWorkoutView() const override { return true; }

private:
    void ShowWorkout(const std::shared_ptr<APIDef::WorkoutInfo>& workout, bool withTexts);
};

class ActivityScroll : public Component {
public:
    static constexpr const char* kTick = "waitCheckData";

    // Makes the list under parent (stretched over it), with its three row templates.
    static ActivityScroll& Make(Node& parent);

    EventParams parameters;
    std::vector<EventItem> Data;
    // Every row view made since the last Clear, in making order.
    std::vector<std::shared_ptr<EventItemHolder>> items;
    // Row kind of the whole list: 0, 3 or 4 road rows, 1 event rows, anything else workouts.
    int _type = 0;
    // Opens a workout's detail page for a tapped workout row; the workouts pages set it.
    std::function<void(std::shared_ptr<APIDef::WorkoutInfo>)> openWorkoutDetail;
    // Opens a tapped event row's detail; the events pages' detail page when empty.
    std::function<void(std::shared_ptr<EventInfo>, std::shared_ptr<APIDef::WorkoutInfo>)>
        openEventDetail;

    // Shows events as rows of kind type; add is always false (the list is emptied first). A
    // hidden list stays empty.
    void Setup(std::vector<std::shared_ptr<EventInfo>> events, int type, bool add = false);
    // Appends one record as the last row.
    void AddEvent(std::shared_ptr<EventInfo> info);
    void Clear();
    // The scroll position: 1 at the top, 0 at the bottom; 1 while every row fits.
    float NormalizedPosition() const;
    // The start texts of an event row.
    static void checkRaceStatus(const EventInfo& eventInfo, Text* startsInTxt, Text* timeTxt);
    // What a tap on a row does, by the record's kind.
    void OnRowTapped(const std::shared_ptr<EventInfo>& model,
                     const std::shared_ptr<EventItemHolder>& holder);

    std::shared_ptr<Component> Clone() const override { return nullptr; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    KeptRowsList* List() const;
    NodePtr CreateViewsHolder(Node& content, int itemIndex);
    void UpdateViewsHolder(EventItemHolder& holder);
    void StartTick();
    void StopTick();
    void CheckAll();
    Routine waitCheckData();

    Ref<KeptRowsList> list_;
};

}  // namespace OptimizedScrollViews::ActivityBrowser
}  // namespace nolvi
