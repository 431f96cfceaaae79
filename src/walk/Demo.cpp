/*
 * Drives the app through a fixed table of named steps, one after another. Next() takes the next
 * name, builds that step's object into a member and starts it. Frame() then pumps the step
 * objects, and the callback they were given either ends the demo through Fail() or goes on with
 * Next(). The ride is the exception: once joined, it is timed and its power sampled by Frame()
 * itself. Both ways out set finished_ before calling done_, so done_ runs once.
 */
#include "walk/Demo.h"

#include "app/PageManager.h"
#include "link/ScreenManager.h"
#include "ride/CatXRiding.h"
#include "ride/WorkoutManager.h"
#include "sensors/SensorManager.h"

namespace nolvi::walk {

namespace {

// The demo runs in this order, and Next() matches each string word for word. A name with no branch
// there would start nothing, so nothing would call Next() again and the demo would stand still
// without an error.
const char* const kSteps[] = {"log in",
                              "Screen App",
                              "side panel",
                              "Screen App page",
                              "sensors",
                              "ride",
                              "chat and feedback",
                              "end of the ride",
                              "workout",
                              "end of the workout",
                              "activity browser",
                              "events",
                              "event detail",
                              "organise",
                              "Orvane roads",
                              "quick ride",
                              "dashboard",
                              "workouts library",
                              "equipment",
                              "checklist and survey",
                              "profile",
                              "ride history",
                              "FTP settings",
                              "test panel",
                              "registration"};

}  // namespace

Demo::Demo(Options options, Done done, std::function<void(const std::string&)> step)
    : options_(std::move(options)), done_(std::move(done)), step_(std::move(step)) {}

Demo::~Demo() = default;

void Demo::Note(const std::string& text) const {
    if (step_) step_(text);
}

void Demo::Start() {
    Next();
}

std::string Demo::Facts() const {
    std::string text;
    for (const auto& fact : facts_) text += (text.empty() ? "" : ", ") + fact;
    return text;
}

// The first failure wins: a later callback finds finished_ set and is ignored. An empty text
// becomes "it failed", so Error() is not empty after a failure. stepName_ is left alone, so
// StepName() still names the step that failed.
void Demo::Fail(const std::string& error) {
    if (finished_) return;
    finished_ = true;
    error_ = error.empty() ? "it failed" : error;
    Note("the step \"" + stepName_ + "\" failed: " + error_);
    if (done_) done_(false);
}

void Demo::Next() {
    if (finished_) return;
    if (next_ >= std::size(kSteps)) {
        finished_ = true;
        stepName_.clear();
        Note("done");
        if (done_) done_(true);
        return;
    }
    // next_ moves on before the step starts, so a step that reports from within its Start()
    // reaches the following name in the nested Next(), not its own again.
    stepName_ = kSteps[next_++];
    const auto step = [this](const std::string& text) { Note(text); };
    // Each step ends in `then` with its error text (empty on success).
    const auto then = [this](std::function<void()> success) {
        // The callback can run long after Next() has returned, so it holds `this` and a copy of
        // `success`, and no reference to a local.
        return [this, success](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            // `success` is empty for steps that add no fact, as in then({}). It runs before Next()
            // so that the fact is stored before another step starts or done_(true) is called.
            if (success) success();
            Next();
        };
    };
    const std::string& name = stepName_;
    if (name == "log in") {
        Note("log in as " + options_.account.email + " on the login page");
        login_ = std::make_unique<AutoLogin>(options_.account,
                                             then([this] { facts_.push_back("logged in"); }), step);
        login_->Start();
    } else if (name == "Screen App") {
        Note("type the PIN the Screen App shows (a wrong one first) and wait for its report");
        pairing_ = std::make_unique<ScreenPairing>(
            then([this] {
                const auto* screens = ScreenManager::instance;
                std::string which = "?";
                if (screens && screens->connectedScreenApp)
                    which = screens->connectedScreenApp->name;
                facts_.push_back("Screen App paired (" + which + ")");
            }),
            step, options_.screenApp, true, options_.hold);
        pairing_->Start();
    } else if (name == "side panel") {
        Note("open the side panel with the menu button and close it");
        panel_ = std::make_unique<SidePanelCheck>(then({}), step, options_.hold);
        panel_->Start();
    } else if (name == "Screen App page") {
        Note("open the Screen App page and go back");
        screenPage_ = std::make_unique<ScreenAppPage>(then({}), step, options_.hold);
        screenPage_->Start();
    } else if (name == "sensors") {
        Note("connect the heart-rate strap and the trainer on the riding page");
        sensors_ = std::make_unique<SensorCheck>(
            then([this] {
                const std::string kind =
                    options_.trainer.kind.empty() || options_.trainer.kind == "ftms"
                        ? std::string("FTMS")
                        : options_.trainer.kind;
                facts_.push_back("heart rate + " + kind + " trainer connected");
            }),
            step);
        // The test is for the exact kind "ftms": an empty kind is named FTMS in the fact above but
        // still hands its address over.
        if (options_.trainer.kind != "ftms") sensors_->trainerAddress = options_.trainer.address;
        sensors_->Start();
    } else if (name == "ride") {
        Note("start a ride on the roads page and ride it");
        // This callback does not go through `then`, because joining is only half of the step and
        // must not call Next(). It sets riding_, and Frame() calls Next() once rideSeconds have
        // passed.
        ride_ = std::make_unique<RoadRide>(
            [this](const std::string& error) {
                if (!error.empty()) {
                    Fail(error);
                    return;
                }
                // Joined and relaying: the ride goes on for its seconds.
                riding_ = true;
                rideFrom_ = nextSample_ = std::chrono::steady_clock::now();
            },
            step, options_.hold);
        ride_->Start();
    } else if (name == "chat and feedback") {
        ChatAndFeedbackStep();
    } else if (name == "end of the ride") {
        Note("end the ride with END RIDE and CONFIRM, read its summary and close it");
        rideEnd_ = std::make_unique<RideEnd>(
            then([this] { facts_.push_back("ended it into its summary"); }), step, true,
            options_.hold);
        rideEnd_->Start();
    } else if (name == "workout") {
        Note("ride the workouts library's shortest workout in ERG");
        workout_ = std::make_unique<WorkoutRide>(
            then([this] {
                // The name is kept in a member because the fact that uses it is written one step
                // later, at the end of the workout.
                const auto& w = WorkoutManager::WorkoutPlayer::CurrentWorkout;
                workoutName_ = w && w->name ? *w->name : std::string("a workout");
            }),
            step);
        workout_->Start();
    } else if (name == "end of the workout") {
        Note("the workout plays to its last interval and ends the ride into its summary");
        const auto& w = WorkoutManager::WorkoutPlayer::CurrentWorkout;
        const double length = w ? w->duration : 0;
        // Replaces the RideEnd of the first ride, which has already reported. The step callback
        // refreshes lastProgress_ on the way, and an empty WorkoutProgress() leaves the previous
        // text standing for the fact.
        rideEnd_ = std::make_unique<RideEnd>(
            then([this] {
                facts_.push_back("rode the workout \"" + workoutName_ + "\" in ERG (" +
                                 lastProgress_ + ") into its summary");
            }),
            [this, step](const std::string& text) {
                // The last progress line before the end names the intervals' results.
                if (const std::string p = WorkoutProgress(); !p.empty()) lastProgress_ = p;
                step(text);
            },
            false, options_.hold, length + 40);
        rideEnd_->Start();
    } else if (name == "event detail") {
        EventDetailStep();
    } else if (name == "organise") {
        OrganiseStep();
    } else if (name == "Orvane roads") {
        OrvaneRoadsStep();
    } else if (name == "quick ride") {
        QuickRideStep();
    } else if (name == "dashboard") {
        DashboardStep();
    } else if (name == "workouts library") {
        WorkoutsLibraryStep();
    } else if (name == "equipment") {
        EquipmentStep();
    } else if (name == "checklist and survey") {
        ChecklistAndSurveyStep();
    } else if (name == "ride history") {
        RideHistoryStep();
    } else if (name == "FTP settings") {
        FtpSettingsStep();
    } else if (name == "activity browser") {
        BrowserStep();
    } else if (name == "events") {
        EventsStep();
    } else if (name == "profile") {
        ProfileStep();
    } else if (name == "test panel") {
        Note("show the developer test panel with its road cards");
        testPanel_ = std::make_unique<TestPanelCheck>(then({}), step, options_.hold);
        testPanel_->Start();
    } else if (name == "registration") {
        RegistrationStep();
    }
}

// Step objects are kept after they report, because their callback can run from inside their own
// Frame() and has to return into it. Finished ones are therefore still called here. A step started
// by a callback may get its first Frame() in this same pass if its line comes further down.
void Demo::Frame() {
    if (finished_) return;
    if (login_) login_->Frame();
    if (pairing_) pairing_->Frame();
    if (panel_) panel_->Frame();
    if (screenPage_) screenPage_->Frame();
    if (sensors_) sensors_->Frame();
    if (ride_) ride_->Frame();
    if (rideEnd_) rideEnd_->Frame();
    if (chat_) chat_->Frame();
    if (workout_) workout_->Frame();
    if (testPanel_) testPanel_->Frame();
    if (history_) history_->Frame();
    if (eventDetail_) eventDetail_->Frame();
    if (organise_) organise_->Frame();
    if (orvane_) orvane_->Frame();
    if (quickRide_) quickRide_->Frame();
    if (dashboard_) dashboard_->Frame();
    if (workoutsLibrary_) workoutsLibrary_->Frame();
    if (onboard_) onboard_->Frame();
    if (equipment_) equipment_->Frame();
    if (ftpSettings_) ftpSettings_->Frame();
    if (events_) events_->Frame();
    if (profile_) profile_->Frame();
    if (browser_) browser_->Frame();
    if (registration_) registration_->Frame();
    // finished_ is asked again because one of the calls above may have ended the demo.
    if (!riding_ || finished_) return;
    const auto now = std::chrono::steady_clock::now();
    const auto* pm = PageManager::instance;
    const CatXRiding* riding = pm ? pm->CatXRiding.Get() : nullptr;
    // Riding mode going off before the time is up fails the demo, and so does a riding page that
    // is gone.
    if (!riding || !riding->ridingModeEnabled) {
        riding_ = false;
        Fail("the ride ended after " +
             std::to_string(
                 std::chrono::duration_cast<std::chrono::seconds>(now - rideFrom_).count()) +
             " s");
        return;
    }
    // The due time grows by a fixed second and is not set from `now`, so late frames do not shift
    // the rhythm. After a stall, one sample is taken per frame until it has caught up. A missing
    // reading is left out of both sum and count, so it does not pull the average down.
    if (now >= nextSample_) {
        if (const auto power = CurrentPower()) {
            powerSum_ += *power;
            ++powerSamples_;
        }
        nextSample_ += std::chrono::seconds(1);
    }
    if (now - rideFrom_ < std::chrono::duration<double>(options_.rideSeconds)) return;
    // Cleared before Next(), or the following Frame() would end the ride again and skip a step.
    riding_ = false;
    const auto* sensors = SensorManager::instance;
    const std::string road = sensors && sensors->connectedRoadInfo
                                 ? sensors->connectedRoadInfo->name
                                 : std::string("a road");
    // Cut off, not rounded: a sum of 302 over 3 samples gives 100. Without samples the average is
    // 0, which avoids a division by zero.
    const int average = powerSamples_ ? static_cast<int>(powerSum_ / powerSamples_) : 0;
    // Rounded to the nearest second: 19.6 becomes 20.
    const int seconds = static_cast<int>(options_.rideSeconds + 0.5);
    Note("rode " + road + " for " + std::to_string(seconds) + " s, " + std::to_string(average) +
         " W on average");
    facts_.push_back("rode " + road + " " + std::to_string(seconds) + " s (avg " +
                     std::to_string(average) + " W)");
    Next();
}

}  // namespace nolvi::walk
