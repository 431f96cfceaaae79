#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "backend/records/APIDefDecl.h"

namespace nolvi::walk {

class RideEnd;

// Whether the quick ride's step presents the Orvane road's action row (a view of its own for the
// snapshots).
bool OrvaneActionsPresented();
// Whether the popup that says the quick ride is ready is up.
bool QuickRideReadyShown();

// A quick ride on the rider's own Orvane road as a rider makes one: on the road's detail page
// QUICK RIDE, OK on the popup (it leads to the dashboard's events), waits for the popup that says
// the ride is ready, RIDE NOW, the ride started on the Screen App at its section, then the ride
// ended into its summary. Each shown screen stays `hold` seconds. Reports once; `Facts` then
// says what it saw.
class QuickRideTour {
public:
    using Done = std::function<void(const std::string& error)>;
    QuickRideTour(Done done, std::function<void(const std::string&)> step, double hold = 1.5);
    ~QuickRideTour();
    QuickRideTour(const QuickRideTour&) = delete;
    QuickRideTour& operator=(const QuickRideTour&) = delete;

    void Start();
    void Frame();
    // "quick ride ready on rs-orvane-901"
    const std::string& Facts() const { return facts_; }

    // The Orvane road the tour rides.
    static constexpr int kRoadId = 901;

private:
    enum class Stage {
        Idle,
        WaitRoad,
        HoldActions,
        WaitCreated,
        WaitDashboard,
        WaitReady,
        HoldReady,
        WaitRiding,
        HoldRiding,
        Ending,
        Done
    };
    void Finish(const std::string& error);
    void ShowRoad();

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_;
    std::string server_;
    std::string facts_;
    std::unique_ptr<RideEnd> rideEnd_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nolvi::walk
