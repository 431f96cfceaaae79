#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace nolvi::walk {

class RideEnd;

// Whether the dashboard step presents the filled feed (a view of its own for the snapshots).
bool DashboardFeedPresented();

// The dashboard as a rider meets it: the banner and the community feed, the online riders paged
// forward and sorted, a rider's page, "Ride with" confirmed on a rider's row and ridden on the
// Screen App, the ride ended, back on the dashboard. Each shown screen stays `hold` seconds.
// Reports once; `Facts` then says what it saw.
class DashboardTour {
public:
    using Done = std::function<void(const std::string& error)>;
    DashboardTour(Done done, std::function<void(const std::string&)> step, double hold = 1.5);
    ~DashboardTour();
    DashboardTour(const DashboardTour&) = delete;
    DashboardTour& operator=(const DashboardTour&) = delete;

    void Start();
    void Frame();
    // "dashboard: 45 online, rode with Ana Sola"
    const std::string& Facts() const { return facts_; }

private:
    enum class Stage {
        Idle,
        WaitFeed,
        HoldFeed,
        WaitRiders,
        HoldRiders,
        HoldSorted,
        WaitRider,
        HoldRider,
        WaitBack,
        WaitConfirm,
        WaitRiding,
        HoldRiding,
        Ending,
        WaitHome,
        Done
    };
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_;
    std::string riderName_, riderUuid_, online_;
    std::string facts_;
    std::unique_ptr<RideEnd> rideEnd_;
};

}  // namespace nolvi::walk
