/*
 * Requests an event's race status, its full data or a workout from the web API and stores the
 * reply in the shared records. Both event requests keep their record alive until the reply comes
 * and hand the result, or nothing, to the callback. The workout request holds the target record
 * instead, and reports a failure in the log alone.
 */
#include "roads_events/EventInfo.h"

#include <utility>

#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "platform/Log.h"

namespace nolvi {

namespace {

// The event's path, or nothing when the record stands for no event (a workout row).
std::optional<std::string> EventPath(const EventInfo& info, const char* tail) {
    if (!info.roadInfo || info.roadInfo->type == 2) return std::nullopt;
    // Event 42 with the tail "/status" gives "race/42/status".
    return "race/" + std::to_string(info.roadInfo->event_id) + tail;
}

}  // namespace

void EventInfo::GetRaceStatus(OnRaceStatus onFinished) {
    const auto path = EventPath(*this, "/status");
    APIManager* api = APIManager::instance;
    if (!path || !api) {
        // A record without an event is an ordinary case and stays out of the log; a missing client
        // is logged.
        if (!api && path) Log::Error("EventInfo: no web API client for the race status");
        if (onFinished) onFinished(nullptr);
        return;
    }
    // Throws std::bad_weak_ptr if no shared_ptr owns the record.
    auto self = shared_from_this();
    api->Call<std::shared_ptr<APIDef::RaceStatusData>>(
        *path, std::nullopt,
        [self, onFinished](std::shared_ptr<APIDef::RaceStatusData> status) {
            // Stored before the callback runs, so the callback can read it from the record. An
            // empty reply is stored too, unlike in GetEventData.
            self->raceStatusData = status;
            if (onFinished) onFinished(std::move(status));
        },
        [self, onFinished](const std::string& error, const std::string&) {
            Log::Error("EventInfo: race status failed: " + error);
            self->raceStatusData = nullptr;
            if (onFinished) onFinished(nullptr);
        });
}

void EventInfo::GetEventData(OnEventData onFinished) {
    const auto path = EventPath(*this, "?results_limit=200&subscribers_limit=200");
    APIManager* api = APIManager::instance;
    if (!path || !api) {
        if (!api && path) Log::Error("EventInfo: no web API client for the event data");
        if (onFinished) onFinished(nullptr);
        return;
    }
    auto self = shared_from_this();
    api->Call<std::shared_ptr<APIDef::FullEventData>>(
        *path, std::nullopt,
        [self, onFinished](std::shared_ptr<APIDef::FullEventData> data) {
            // An HTML page gives no record: the earlier data stays, as on a failure.
            if (data) self->fullEventData = data;
            if (onFinished) onFinished(std::move(data));
        },
        [onFinished](const std::string& error, const std::string&) {
            Log::Error("EventInfo: event data failed: " + error);
            if (onFinished) onFinished(nullptr);
        });
}

void EventInfo::FetchWorkoutInto(const std::shared_ptr<EventInfo>& info,
                                 std::shared_ptr<APIDef::WorkoutInfo> into,
                                 std::function<void()> arrived, std::string who) {
    APIManager* api = APIManager::instance;
    const auto path =
        info && info->roadInfo ? WorkoutPath(info->roadInfo->workout_id) : std::nullopt;
    if (!api || !path || !into) return;
    api->Call<std::shared_ptr<APIDef::WorkoutInfo>>(
        *path, std::nullopt,
        [into, arrived = std::move(arrived)](std::shared_ptr<APIDef::WorkoutInfo> reply) {
            if (!reply) return;
            // Fills the existing record rather than replacing the pointer, so other holders of it
            // see the values before arrived runs.
            into->AssignWorkoutInfo(*reply);
            if (arrived) arrived();
        },
        [who = std::move(who)](const std::string& error, const std::string&) {
            Log::Error(who + ": workout failed: " + error);
        });
}

std::optional<std::string> EventInfo::WorkoutPath(std::string_view workoutId) {
    // Eighteen digits fit a signed 64-bit integer whatever they are. An empty id starts out false
    // and stays so; "123" passes, while "-5" and "12a" fail in the loop.
    bool decimal = !workoutId.empty() && workoutId.size() <= 18;
    for (char c : workoutId) decimal = decimal && c >= '0' && c <= '9';
    if (!decimal) {
        Log::Error("EventInfo: not a workout id: \"" + std::string(workoutId.substr(0, 40)) + "\"");
        return std::nullopt;
    }
    return "workouts/" + std::string(workoutId);
}

}  // namespace nolvi
