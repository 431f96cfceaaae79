#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nolvi::walk {

// Starts a workout ride as the workouts library does: the library's shortest workout becomes
// the ride's workout and the first running road is started with its id. Waits for riding mode
// with the workout's interval rows and the trainer's ERG target. Reports once, with the error
// text on failure; the workout then plays on.
class WorkoutRide {
public:
    using Done = std::function<void(const std::string& error)>;
    WorkoutRide(Done done, std::function<void(const std::string&)> step);
    ~WorkoutRide();
    WorkoutRide(const WorkoutRide&) = delete;
    WorkoutRide& operator=(const WorkoutRide&) = delete;

    void Start();
    void Frame();

private:
    enum class Stage { Idle, WaitLibrary, WaitRoads, WaitRiding, WaitIntervals, Done };
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    Stage stage_ = Stage::Idle;
    std::shared_ptr<struct WorkoutRideState> state_;
    std::chrono::steady_clock::time_point deadline_;
};

// The end of the running ride: by the user (END RIDE, then CONFIRM on the end bar), or by the
// ride itself (a workout's last interval done) within `wait` seconds. Waits for the summary page
// with the road server's figures, keeps it shown `hold` seconds and closes it. Reports once.
class RideEnd {
public:
    using Done = std::function<void(const std::string& error)>;
    RideEnd(Done done, std::function<void(const std::string&)> step, bool byUser, double hold = 0,
            double wait = 30);
    RideEnd(const RideEnd&) = delete;
    RideEnd& operator=(const RideEnd&) = delete;

    void Start();
    void Frame();

private:
    enum class Stage { Idle, WaitEndBar, WaitConfirm, WaitSummary, Hold, WaitClosed, Done };
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    bool byUser_ = true;
    double hold_ = 0, wait_ = 30;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_, reopened_;
    // Halfway through the hold the summary is scrolled down to the ride's route card.
    bool routeShown_ = false;
    std::size_t lastDone_ = 0;
    bool ridersShown_ = false;
    std::chrono::steady_clock::time_point ridersUntil_;
};

// In a ride (ChatFlows.cpp): opens the chat as the CHAT button does, types a line and sends it,
// waits for the road server to relay it back and for another rider's line, goes back to the
// riding page; then opens the side panel's settings, sends a feedback text with SEND FEEDBACK
// and closes the answer. Each shown screen stays `hold` seconds. Reports once.
class ChatAndFeedback {
public:
    using Done = std::function<void(const std::string& error)>;
    ChatAndFeedback(Done done, std::function<void(const std::string&)> step, double hold = 1.5);

    void Start();
    void Frame();

    static constexpr const char* kLine = "Hello riders, enjoy the road!";
    static constexpr const char* kFeedback = "Riding the demo: the chat and the ride feel good.";

private:
    enum class Stage {
        Idle,
        WaitChat,
        WaitOwnLine,
        WaitOtherLine,
        HoldChat,
        WaitRiding,
        WaitPanel,
        HoldBox,
        WaitAnswer,
        HoldAnswer,
        HoldRiding,
        Done
    };
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::string me_;  // the user's name as the road server relays it
    std::chrono::steady_clock::time_point deadline_, holdUntil_;
};

// The riders listed ahead of and behind the user's own row of the riding page, none while the
// list does not show the own rider.
struct RidersAround {
    std::size_t ahead = 0, behind = 0;
};
std::optional<RidersAround> RidersAroundMe();

// The workout's intervals so far: "2 of 3 done (2 on target)", "" without a workout.
std::string WorkoutProgress();

}  // namespace nolvi::walk
