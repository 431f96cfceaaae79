#pragma once

// The activity list: rows of EventInfo records of one kind at a time (road rows, event rows with
// their start texts kept current each second, or workout rows with the workout's graph). A row
// view is made when its row first shows and is never bound to another row, so a late reply
// always writes into the row that asked.

#include <memory>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "roads_events/EventInfo.h"

namespace nolvi {

class Text;

namespace OptimizedScrollViews::ActivityBrowser {

struct EventParams {
    // The rows' records, in row order; the list's own (Setup takes the caller's list).
    std::vector<std::shared_ptr<EventInfo>> eventsList;
    // Entry i is record i's workout (often empty).
    std::vector<std::shared_ptr<APIDef::WorkoutInfo>> Workouts;
};

struct EventItem {
    int index = 0;  // position of the row's record in eventsList
    int type = 0;   // the row kind it was made with
};

class ActivityScroll : public Component {
public:
    // Makes the list under parent (stretched over it), with its three row templates.
    static ActivityScroll& Make(Node& parent);

    EventParams parameters;
    std::vector<EventItem> Data;
    // Row kind of the whole list: 0, 3 or 4 road rows, 1 event rows, anything else workouts.
    int _type = 0;

    // Shows events as rows of kind type; add is always false (the list is emptied first). A
    // hidden list stays empty.
    void Setup(std::vector<std::shared_ptr<EventInfo>> events, int type, bool add = false);
    // Appends one record as the last row.
    void AddEvent(std::shared_ptr<EventInfo> info);
    void Clear();
    // The scroll position: 1 at the top, 0 at the bottom; 1 while every row fits.
    float NormalizedPosition() const;

    std::shared_ptr<Component> Clone() const override { return nullptr; }
};

}  // namespace OptimizedScrollViews::ActivityBrowser
}  // namespace nolvi
