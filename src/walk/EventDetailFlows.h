#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/records/APIDefDecl.h"

namespace nolvi {
struct EventInfo;
}

namespace nolvi::walk {

// An event's detail page as a rider uses it: fetches the event lists as the events page does,
// opens an upcoming race the rider has not signed up to, signs up (answering its confirmation),
// then opens a finished race with the rider among its results on its results tab. Each shown
// page stays `hold` seconds. Reports once, with the error text on failure; `Facts` then says
// what it saw.
// Whether the event detail page shows its results tab (a view of its own for the snapshots).
bool EventResultsShown();

class EventDetailTour {
public:
    using Done = std::function<void(const std::string& error)>;
    EventDetailTour(Done done, std::function<void(const std::string&)> step, double hold = 1.5);

    void Start();
    void Frame();
    // "signed up to HARBOUR SPRINT, results of QUAY CLASSIC: 150th of 200"
    const std::string& Facts() const { return facts_; }

    // 1st, 2nd, 3rd, 4th ... 11th, 12th, 13th ... 21st.
    static std::string Ordinal(int n);

private:
    enum class Stage {
        Idle,
        WaitLists,
        WaitUpcoming,
        HoldUpcoming,
        WaitSigned,
        WaitFinished,
        HoldFinished,
        Done
    };
    void Finish(const std::string& error);
    // Asks the finished races' data one after the other until one lists the rider.
    void CheckNextFinished();

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_;
    std::shared_ptr<EventInfo> upcoming_, finished_;
    std::vector<std::shared_ptr<APIDef::RoadInfo>> finishedRaces_;
    std::size_t nextFinished_ = 0;
    std::shared_ptr<EventInfo> best_;
    bool confirmed_ = false;
    std::string facts_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nolvi::walk
