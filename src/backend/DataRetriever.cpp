/*
 * Turns web API calls into typed results for callers. Each fetch obtains the client, builds its
 * path, and in the reply replaces a missing record with an empty one before calling back; failures
 * are logged and reach the caller as a bare signal. Segments and landmarks share one routine that
 * orders the two road directions. The upcoming, subscribed, completed and search requests share
 * GetPagedEvents and its single cancel source, so starting one of them cancels the one before,
 * whichever list that was for.
 */
#include "backend/DataRetriever.h"

#include <optional>
#include <utility>

#include "backend/APIDef.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Url.h"

namespace nolvi {

namespace {

// Logs the client's text as it came and tells the caller, without details.
template <class E>
std::function<void(const std::string&, const E&)> ErrorPath(DataRetriever::OnError onError) {
    // Owns the caller's callback, because the reply comes after the fetch has returned. The second
    // argument, the typed error, is ignored, and an empty callback leaves only the log line.
    return [onError = std::move(onError)](const std::string& text, const E&) {
        Log::Error(text);
        if (onError) onError();
    };
}

// Every fetch goes through the running app's client; without one there is nothing to ask.
APIManager* Client(const DataRetriever::OnError& onError) {
    // When there is no client, onError has already run by the time null is returned, so the
    // fetches just return and must not report the failure again.
    if (APIManager::instance) return APIManager::instance;
    Log::Error("Data retriever: no web API client");
    if (onError) onError();
    return nullptr;
}

// Used for the log only: the difference between the two times GetAllEvents writes is how long the
// request took.
double SecondsSinceStart() {
    if (!APIManager::instance) return 0;
    return APIManager::instance->GetEngine().GetClock().UnscaledTime();
}

// The road's own direction is normal only for flipped exactly "0".
bool OwnIsNormal(const APIDef::RoadInfo* road) {
    // A missing road, an empty text and "1" all give false, which puts the reversed list first in
    // the joined one.
    return road && road->flipped == "0";
}

// Hands out both direction lists and the joined one. The joined list is a new list: the lists
// given to normalDir and reversedDir stay as they were handed out.
template <class T>
void DeliverDirections(const APIDef::RoadInfo* road,
                       const std::optional<std::vector<std::shared_ptr<T>>>* normal,
                       const std::optional<std::vector<std::shared_ptr<T>>>* reversed,
                       const std::function<void(std::vector<std::shared_ptr<T>>)>& normalDir,
                       const std::function<void(std::vector<std::shared_ptr<T>>)>& reversedDir,
                       const std::function<void(std::vector<std::shared_ptr<T>>)>& allDir) {
    using List = std::vector<std::shared_ptr<T>>;
    const List none;
    // Two things can be absent: the pointer is null when the reply had no record, and the optional
    // is empty when the record lacks that list. Both end up as the empty list, so the callbacks
    // still run.
    const List& n = normal && *normal ? **normal : none;
    const List& r = reversed && *reversed ? **reversed : none;
    if (normalDir) normalDir(n);
    if (reversedDir) reversedDir(r);
    const bool ownNormal = OwnIsNormal(road);
    // With normal [a, b] and reversed [c], a road flipped "0" gives [a, b, c] and any other gives
    // [c, a, b]. This has to be a copy, as the insert below would otherwise change the reply's own
    // list. The lists are separate, but their entries point to the same records.
    List all = ownNormal ? n : r;
    const List& other = ownNormal ? r : n;
    all.insert(all.end(), other.begin(), other.end());
    if (allDir) allDir(std::move(all));
}

// Writes to the records themselves, so every list that holds the same pointer sees status 2. Null
// entries are skipped.
void MarkFinished(const DataRetriever::Roads& events) {
    for (const auto& e : events)
        if (e) e->event_status = 2;
}

}  // namespace

void DataRetriever::GetSegments(const RoadPtr& road, std::function<void(Segments)> normalDir,
                                std::function<void(Segments)> reversedDir,
                                std::function<void(Segments)> allDir) {
    // There is no error callback to pass on, so after a failure the caller hears nothing and none
    // of the three callbacks runs.
    APIManager* api = Client(nullptr);
    if (!api) return;
    // A null road still sends the request, with an empty server_uuid.
    const std::string uuid = road ? road->uuid : std::string();
    // The callback keeps the road alive until the reply, and its `flipped` is read then, not when
    // the request is made.
    api->Call<std::shared_ptr<APIDef::SegmentData>>(
        "segment/all?server_uuid=" + url::EncodeQueryValue(uuid), std::nullopt,
        [road, normalDir = std::move(normalDir), reversedDir = std::move(reversedDir),
         allDir = std::move(allDir)](std::shared_ptr<APIDef::SegmentData> data) {
            DeliverDirections<APIDef::Segment>(road.get(), data ? &data->normal : nullptr,
                                               data ? &data->reversed : nullptr, normalDir,
                                               reversedDir, allDir);
        },
        ErrorPath<std::string>(nullptr));
}

void DataRetriever::GetLandMarks(const RoadPtr& road, std::function<void(Landmarks)> normalDir,
                                 std::function<void(Landmarks)> reversedDir,
                                 std::function<void(Landmarks)> allDir, OnError onError) {
    // onError is used here first and moved into the error path only at the end; moving it earlier
    // would leave Client with an empty callback.
    APIManager* api = Client(onError);
    if (!api) return;
    // Landmarks are asked for by the road's name, unlike segments and riders, which go by its
    // uuid.
    const std::string name = road ? road->name : std::string();
    api->Call<std::shared_ptr<APIDef::LandmarkData>>(
        "road/landmarks?road=" + url::EncodeQueryValue(name), std::nullopt,
        [road, normalDir = std::move(normalDir), reversedDir = std::move(reversedDir),
         allDir = std::move(allDir)](std::shared_ptr<APIDef::LandmarkData> data) {
            DeliverDirections<APIDef::Landmark>(road.get(), data ? &data->normal : nullptr,
                                                data ? &data->reversed : nullptr, normalDir,
                                                reversedDir, allDir);
        },
        ErrorPath<std::string>(std::move(onError)));
}

void DataRetriever::GetRiders(const RoadPtr& road, std::function<void(Riders)> riders,
                              OnError onError) {
    APIManager* api = Client(onError);
    if (!api) return;
    const std::string uuid = road ? road->uuid : std::string();
    // Asks for page 1 with a limit of 1000 and for no further page, so a caller must not take the
    // list as complete beyond that number.
    api->Call<std::shared_ptr<APIDef::UserActiveData>>(
        "user/active-core?server_uuid=" + url::EncodeQueryValue(uuid) + "&page=1&limit=1000",
        std::nullopt,
        [riders = std::move(riders)](std::shared_ptr<APIDef::UserActiveData> data) {
            if (riders) riders(data ? data->list : Riders{});
        },
        ErrorPath<std::string>(std::move(onError)));
}

void DataRetriever::GetAllEvents(
    std::function<void(std::shared_ptr<APIDef::EventData>)> onCompleted, OnError onError) {
    APIManager* api = Client(onError);
    if (!api) return;
    Log::Info("Data retriever manager: Get all events!");
    Log::Info(std::to_string(SecondsSinceStart()));
    api->Call<std::shared_ptr<APIDef::EventData>>(
        "roads/events/", std::nullopt,
        [onCompleted = std::move(onCompleted)](std::shared_ptr<APIDef::EventData> data) {
            // An empty record stands in for a missing one, so the steps below and the caller can
            // use `data` without a null check.
            if (!data) data = std::make_shared<APIDef::EventData>();
            MarkFinished(data->completed);
            // With three subscribed and two completed events, subscribed ends with five entries
            // and completed keeps its two. The appended entries are the same records, so the
            // status 2 set above shows in both lists.
            data->subscribed.insert(data->subscribed.end(), data->completed.begin(),
                                    data->completed.end());
            Log::Info(std::to_string(SecondsSinceStart()) +
                      " upcoming events: " + std::to_string(data->upcoming.size()));
            // `data` is moved away here, so the log line that reads its size has to come before.
            if (onCompleted) onCompleted(std::move(data));
        },
        ErrorPath<std::string>(std::move(onError)));
}

void DataRetriever::GetPagedEvents(const std::string& path, bool completed,
                                   std::function<void(Roads)> onCompleted, OnError onError) {
    APIManager* api = Client(onError);
    if (!api) return;
    // Cancelling comes after the client check, so a call that cannot be sent leaves the running
    // request alone. Because the source is shared, GetMyEvents also stops a running
    // GetUpcomingEvents; a caller that wants both has to wait for the first.
    if (cancelSource) cancelSource->Cancel();
    cancelSource = api->Call<Roads>(
        path, std::nullopt,
        [completed, onCompleted = std::move(onCompleted)](Roads events) {
            // Only lists asked for as completed are marked; the others keep the status the server
            // sent.
            if (completed) MarkFinished(events);
            if (onCompleted) onCompleted(std::move(events));
        },
        ErrorPath<std::string>(std::move(onError)));
}

void DataRetriever::GetUpcomingEvents(int limit, int offset, std::function<void(Roads)> onCompleted,
                                      OnError onError) {
    // Limit and offset go out as given, without a range check. The `false` leaves the events
    // unmarked, while GetCompletedEvents passes `true`.
    GetPagedEvents("roads/events-upcoming?limit=" + std::to_string(limit) +
                       "&offset=" + std::to_string(offset),
                   false, std::move(onCompleted), std::move(onError));
}

void DataRetriever::GetMyEvents(int limit, int offset, std::function<void(Roads)> onCompleted,
                                OnError onError) {
    GetPagedEvents("roads/events-subscribed?limit=" + std::to_string(limit) +
                       "&offset=" + std::to_string(offset),
                   false, std::move(onCompleted), std::move(onError));
}

void DataRetriever::GetCompletedEvents(int limit, int offset,
                                       std::function<void(Roads)> onCompleted, OnError onError) {
    GetPagedEvents("roads/events-completed?limit=" + std::to_string(limit) +
                       "&offset=" + std::to_string(offset),
                   true, std::move(onCompleted), std::move(onError));
}

void DataRetriever::SearchEvents(int limit, int offset, const std::string& name,
                                 const std::string& type, int subscribers,
                                 const std::string& direction, const std::string& order, int source,
                                 std::function<void(Roads)> onCompleted, OnError onError) {
    // Any source other than 1 or 2 searches the upcoming events. Source 2 with limit 20, offset
    // 40, name "alps" and nothing else gives
    // "roads/events-completed?limit=20&offset=40&name=alps".
    std::string path = source == 2   ? "roads/events-completed?limit="
                       : source == 1 ? "roads/events-subscribed?limit="
                                     : "roads/events-upcoming?limit=";
    path += std::to_string(limit) + "&offset=" + std::to_string(offset);
    // Appends to `path` by reference. Values are encoded so that an & or = typed by the user
    // cannot start another parameter; the keys are fixed texts and go in unchanged.
    auto text = [&path](const char* key, const std::string& value) {
        if (!value.empty()) path += std::string("&") + key + "=" + url::EncodeQueryValue(value);
    };
    text("name", name);
    if (subscribers != 0) path += "&subscribers=" + std::to_string(subscribers);
    text("order", order);
    text("direction", direction);
    text("type", type);
    Log::Info(path);
    // The flag follows the source, so completed events found by a search get status 2 just as
    // those from GetCompletedEvents do.
    GetPagedEvents(path, source == 2, std::move(onCompleted), std::move(onError));
}

void DataRetriever::GetAllRoads(std::function<void(Roads)> onCompleted, OnError onError) {
    APIManager* api = Client(onError);
    if (!api) return;
    // This request does not use the shared cancel source, so paged event requests do not stop it
    // and two calls may both deliver.
    api->Call<Roads>(
        "roads/started", std::nullopt,
        [onCompleted = std::move(onCompleted)](Roads roads) {
            if (onCompleted) onCompleted(std::move(roads));
        },
        ErrorPath<std::string>(std::move(onError)));
}

void DataRetriever::GetAllWorkouts(
    std::function<void(std::shared_ptr<APIDef::WorkoutPlansLists>)> onCompleted, OnError onError) {
    APIManager* api = Client(onError);
    if (!api) return;
    api->Call<std::shared_ptr<APIDef::WorkoutPlansLists>>(
        "workouts/library", std::nullopt,
        [onCompleted = std::move(onCompleted)](std::shared_ptr<APIDef::WorkoutPlansLists> lists) {
            // The caller gets an empty record, not null, when the reply has none, as in
            // GetAllEvents.
            if (!lists) lists = std::make_shared<APIDef::WorkoutPlansLists>();
            if (onCompleted) onCompleted(std::move(lists));
        },
        ErrorPath<std::string>(std::move(onError)));
}

void DataRetriever::GetTPWorkouts(std::function<void(Workouts)> onCompleted, OnError onError) {
    APIManager* api = Client(onError);
    if (!api) return;
    api->Call<std::shared_ptr<APIDef::WorkoutsPlansTP>>(
        "workouts/calendar", std::nullopt,
        [onCompleted = std::move(onCompleted)](std::shared_ptr<APIDef::WorkoutsPlansTP> plan) {
            // A reply without a plan gives an empty list, so the caller cannot tell it from a
            // calendar with no workouts; only a failed call reaches onError.
            if (onCompleted) onCompleted(plan ? plan->calendar : Workouts{});
        },
        ErrorPath<std::string>(std::move(onError)));
}

}  // namespace nolvi
