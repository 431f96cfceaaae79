#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backend/records/APIDefDecl.h"
#include "roads_events/StartRideInfo.h"

namespace nolvi {

// The record behind every row of the lists of roads, events, workouts, user-made roads and roads
// offered for an event. Rows, pages and pending requests share it, so it is always held by
// std::shared_ptr (make it with std::make_shared): a request that fills it keeps it alive.
struct EventInfo : std::enable_shared_from_this<EventInfo> {
    enum class Status : std::int32_t { upcoming = 0, signedup = 1, completed = 2 };

    std::shared_ptr<APIDef::WorkoutInfo> workout;  // workout rows only
    // Kind of row and where a tap leads: 0 road server, 1 event, 2 workout, 3 user-made road,
    // 4 road offered for an organised event.
    std::int32_t activityType = 0;
    Status status = Status::upcoming;
    std::shared_ptr<APIDef::RoadInfo> roadInfo;
    std::shared_ptr<StartRideInfo> startRideInfo;  // carried, never set
    std::string name;
    std::shared_ptr<APIDef::RaceStatusData> raceStatusData;
    std::shared_ptr<APIDef::FullEventData> fullEventData;
    std::shared_ptr<APIDef::OrvaneRoadInfo> orvaneRoadInfo;
    std::shared_ptr<APIDef::RoadForEvent> roadForEvent;

    using OnRaceStatus = std::function<void(std::shared_ptr<APIDef::RaceStatusData>)>;
    using OnEventData = std::function<void(std::shared_ptr<APIDef::FullEventData>)>;

    // "race/<event_id>/status". The reply replaces raceStatusData; a failure empties it. The
    // callback (may be empty) gets the reply, or nothing on a failure.
    void GetRaceStatus(OnRaceStatus onFinished = nullptr);
    // "race/<event_id>?results_limit=200&subscribers_limit=200". The reply replaces
    // fullEventData; a failure keeps what it held. The callback gets the reply or nothing.
    //
    // Both: a record of type 2 (a workout) has no event to ask for, so nothing is sent and the
    // callback gets nothing, once, at once; without a road or a web API client likewise.
    void GetEventData(OnEventData onFinished = nullptr);

    // The request path of a workout named by server data: "workouts/" + the id, only when the id
    // is a decimal number (digits only, at most 18); nothing otherwise, after a log line.
    static std::optional<std::string> WorkoutPath(std::string_view workoutId);
    // Fetches the workout of info's road (its workout_id) and copies the reply into `into`,
    // which the caller's list keeps; then `arrived` runs. A failure is logged with `who`.
    // Nothing is asked without a decimal workout id or a web API client.
    static void FetchWorkoutInto(const std::shared_ptr<EventInfo>& info,
                                 std::shared_ptr<APIDef::WorkoutInfo> into,
                                 std::function<void()> arrived, std::string who);
};

}  // namespace nolvi
