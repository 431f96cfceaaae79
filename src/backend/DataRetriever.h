#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/APIManager.h"
#include "backend/records/APIDefDecl.h"

namespace nolvi {

// Typed fetches over the web API client: each asks for one kind of record and hands the typed
// result to the caller's callbacks, absent callbacks skipped. A reply without a record (an HTML
// page) arrives as an empty result. Lists handed out are the caller's own: the fetch changes
// none of them afterwards. The paged event requests share one cancel source, so only the newest
// of them delivers. Without a running web API client a fetch logs that and calls onError at once.
class DataRetriever {
public:
    using RoadPtr = std::shared_ptr<APIDef::RoadInfo>;
    using Roads = std::vector<RoadPtr>;
    using Segments = std::vector<std::shared_ptr<APIDef::Segment>>;
    using Landmarks = std::vector<std::shared_ptr<APIDef::Landmark>>;
    using Riders = std::vector<std::shared_ptr<APIDef::UserActive>>;
    using Workouts = std::vector<std::shared_ptr<APIDef::WorkoutInfo>>;
    using OnError = std::function<void()>;

    // The cancel source of the newest paged event request; replaced by each one.
    static inline APIManager::CancelSourcePtr cancelSource;

    // normalDir and reversedDir get the reply's lists; allDir the road's own direction followed
    // by the other one (own is normal only when flipped is exactly "0"). No error callback.
    static void GetSegments(const RoadPtr& road, std::function<void(Segments)> normalDir,
                            std::function<void(Segments)> reversedDir,
                            std::function<void(Segments)> allDir);
    static void GetLandMarks(const RoadPtr& road, std::function<void(Landmarks)> normalDir,
                             std::function<void(Landmarks)> reversedDir,
                             std::function<void(Landmarks)> allDir, OnError onError);
    static void GetRiders(const RoadPtr& road, std::function<void(Riders)> riders, OnError onError);
    // Completed events get event_status 2 and are appended (the same records) to subscribed.
    static void GetAllEvents(std::function<void(std::shared_ptr<APIDef::EventData>)> onCompleted,
                             OnError onError);

    // Paged: each cancels the paged request still running.
    static void GetUpcomingEvents(int limit, int offset, std::function<void(Roads)> onCompleted,
                                  OnError onError);
    static void GetMyEvents(int limit, int offset, std::function<void(Roads)> onCompleted,
                            OnError onError);
    static void GetCompletedEvents(int limit, int offset, std::function<void(Roads)> onCompleted,
                                   OnError onError);
    // source 2 completed, 1 the user's own, else upcoming; an empty text or subscribers 0 is
    // left out of the query. Texts are sent percent-encoded.
    static void SearchEvents(int limit, int offset, const std::string& name,
                             const std::string& type, int subscribers, const std::string& direction,
                             const std::string& order, int source,
                             std::function<void(Roads)> onCompleted, OnError onError);

    static void GetAllRoads(std::function<void(Roads)> onCompleted, OnError onError);
    static void GetAllWorkouts(
        std::function<void(std::shared_ptr<APIDef::WorkoutPlansLists>)> onCompleted,
        OnError onError);
    // Reads "workouts/calendar" as a bare list or as {"calendar": [...]}.
    static void GetTPWorkouts(std::function<void(Workouts)> onCompleted, OnError onError);

private:
    static void GetPagedEvents(const std::string& path, bool completed,
                               std::function<void(Roads)> onCompleted, OnError onError);
};

}  // namespace nolvi
