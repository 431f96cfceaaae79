#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace nolvi::walk {

class RideEnd;

// The workouts library as a rider uses it: Workouts from the side panel (the library tab), a
// workout's detail, the intensity slider to its hardest, CHANGE ROAD once, TRAIN ON ... started
// on the Screen App, then the ride ended into its summary. Each shown screen stays `hold`
// seconds. Reports once; `Facts` then says what it saw.
class WorkoutsTour {
public:
    using Done = std::function<void(const std::string& error)>;
    WorkoutsTour(Done done, std::function<void(const std::string&)> step, double hold = 1.5);
    ~WorkoutsTour();
    WorkoutsTour(const WorkoutsTour&) = delete;
    WorkoutsTour& operator=(const WorkoutsTour&) = delete;

    void Start();
    void Frame();
    // "workouts: started Group Ride Tempo at +10 % on Harbour Loop"
    const std::string& Facts() const { return facts_; }

    // The library workout the tour rides.
    static constexpr const char* kWorkout = "Group Ride Tempo";

private:
    enum class Stage {
        Idle,
        WaitPanel,
        WaitLibrary,
        HoldLibrary,
        WaitDetail,
        HoldDetail,
        HoldHarder,
        WaitRiding,
        HoldRiding,
        Ending,
        Done
    };
    void Finish(const std::string& error);
    void Next(Stage stage);

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_;
    std::string road_;
    std::string facts_;
    std::unique_ptr<RideEnd> rideEnd_;
};

}  // namespace nolvi::walk
