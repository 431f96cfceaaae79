#pragma once

// The workout list: rows of workouts (icon, name, duration, IF, TSS, painted graph, the planned
// day of a calendar entry and the delete button of an upload) over a recycling list. The
// workouts page opens a tapped workout; the organise form's variant takes it for its group ride.

#include <memory>
#include <string>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"

namespace nolvi {

class Button;
class RecyclingList;
class Text;
class WebImage;
class WorkoutGraphTexture;

namespace OptimizedScrollViews::Workouts {

using WorkoutPtr = std::shared_ptr<APIDef::WorkoutInfo>;
using WorkoutList = std::vector<WorkoutPtr>;
using SharedWorkoutList = std::shared_ptr<WorkoutList>;

struct WorkoutParams {
    // The workouts shown: the list given to Setup itself, not a copy.
    SharedWorkoutList WorkoutsList = std::make_shared<WorkoutList>();
    NodeRef rowTemplate;
};

// One row's model: the position of its workout in WorkoutsList.
struct WorkoutItem {
    int index = 0;
};

// One row's views, found under the row by their paths.
class WorkoutItemHolder {
public:
    explicit WorkoutItemHolder(Node& row) : root(row.Weak()) {}

    NodeRef root;
    Ref<Text> nameTxt, durationTxt, ifTxt, tssTxt, calendarDateTxt;
    Ref<WebImage> iconImg;
    Ref<WorkoutGraphTexture> graph;
    NodeRef calendarObj;
    Ref<Button> deleteBtn, btn;
    int itemIndex = -1;

    void CollectViews();
};

class WorkoutsScroll : public Component {
public:
    static constexpr float kRowHeight = 250;
    static constexpr std::size_t kCalendarNameChars = 25;
    static constexpr std::size_t kNameChars = 37;

    // Makes the list stretched over parent, with its row template, and its adapter of type T.
    template <class T = WorkoutsScroll>
    static T& Make(Node& parent) {
        Node& node = Build(parent);
        return node.AddComponent<T>();
    }

    WorkoutParams parameters;
    std::vector<WorkoutItem> Data;
    // Every row view made, registered when its row is first filled.
    std::vector<std::shared_ptr<WorkoutItemHolder>> holders;

    // Shows the workouts of list, which it holds from then on; workouts without intervals are
    // taken out of it first.
    void Setup(SharedWorkoutList list);
    // Empties the shown list and removes every row.
    void Clear();
    void RemoveAllItems();
    void AddNewItems(int n);
    WorkoutItem CreateNewElement(int index) const { return WorkoutItem{index}; }
    WorkoutItemHolder& CreateViewsHolder(Node& row, int itemIndex);
    void UpdateViewsHolder(WorkoutItemHolder& holder);
    // What a tap on the row does: the workout's detail page.
    virtual void elementOnClick(WorkoutItemHolder& holder, const WorkoutItem& item);

    // The "ddd, dd MMM" of a UTC moment, without the device's time zone.
    static std::string UtcDayText(std::int64_t unixSeconds);
    // The workout of row model position i, or null.
    WorkoutPtr WorkoutAt(int modelIndex) const;

    std::shared_ptr<Component> Clone() const override { return nullptr; }

protected:
    void Awake() override;
    void Start() override;
    RecyclingList* List();

private:
    static Node& Build(Node& parent);
    void Bind(Node& row, int index);
    static void AskDelete(int id);

    Ref<RecyclingList> list_;
};

// The organise form's picker: a tap hands the workout to the group ride being organised.
class WorkoutsScrollGroupRides : public WorkoutsScroll {
public:
    void elementOnClick(WorkoutItemHolder& holder, const WorkoutItem& item) override;
};

}  // namespace OptimizedScrollViews::Workouts
}  // namespace nolvi
