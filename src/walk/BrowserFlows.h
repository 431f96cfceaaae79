#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace nolvi::walk {

// The dashboard's activity browser as a rider looks through it: the running roads, the events
// tab with its first page, a scroll to the bottom that brings the next page, and the workouts
// tab.
class BrowserTour {
public:
    using Done = std::function<void(const std::string& error)>;
    BrowserTour(Done done, std::function<void(const std::string&)> step, double hold = 1.5);

    void Start();
    void Frame();

    // What it saw: "12 roads, 40 events over 2 pages, 9 workouts".
    std::string Facts() const;

private:
    enum class Stage {
        Idle,
        WaitRoads,
        HoldRoads,
        WaitEvents,
        HoldEvents,
        WaitMore,
        WaitWorkouts,
        HoldWorkouts,
        Done
    };
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_, moreBy_;
    std::size_t roads_ = 0, events_ = 0, firstPage_ = 0, workouts_ = 0;
    int pages_ = 0;
};

}  // namespace nolvi::walk
