#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "walk/BrowserFlows.h"
#include "walk/EquipmentFlows.h"
#include "walk/EventDetailFlows.h"
#include "walk/EventFlows.h"
#include "walk/HistoryFlows.h"
#include "walk/HomeFlows.h"
#include "walk/OnboardFlows.h"
#include "walk/OrganizeFlows.h"
#include "walk/OrvaneFlows.h"
#include "walk/ProfileFlows.h"
#include "walk/QuickRideFlows.h"
#include "walk/SettingsFlows.h"
#include "walk/Status.h"
#include "walk/Walk.h"
#include "walk/WorkoutsFlows.h"

namespace nolvi::walk {

// The headless demo: drives the running app along the whole road it has, as a rider would, and
// ends by itself. Each step says what it does through `step` ("Demo: ..." lines); `done` is
// called once, when the last step is over or a step failed.
class Demo {
public:
    struct Options {
        Account account;
        DemoTrainer trainer;
        double rideSeconds = 20;
        double hold = 1.5;  // seconds a panel or page stays shown, so it can be photographed
        ScreenAppPeer screenApp = {};  // the simulated Screen App: its PIN is typed on the keypad
    };
    using Done = std::function<void(bool ok)>;
    // What the demo does, for its first line.
    static constexpr const char* kPlan =
        "log in, pair the Screen App by its PIN, open and close the side panel, the Screen App "
        "page, "
        "connect the sensors on the riding page, the roads page and its road carousel, a ride "
        "from its first start point among the road's riders with its chat and a feedback to "
        "support, ended into its summary, a workout "
        "ride in ERG that ends itself into its summary, the dashboard's activity browser with its "
        "events paged and its workouts, the events page with a race found by its code, an "
        "upcoming race signed up to and a finished race's results, a race organised on a looped "
        "road with bots, a start and a preset and found on the dashboard, the Orvane roads sorted "
        "by length with the demo rider's road edited and shared and a friend's road imported by "
        "its code, a quick ride on the rider's own Orvane road ridden on the Screen App, the "
        "dashboard's feed and online riders with a ride with one of them, a "
        "library workout made 10 % harder and started on another road, the "
        "equipment pages with the newest helmet equipped and another avatar chosen, the "
        "checklist with the rider survey answered and the tour ticked, the "
        "profile with a weight "
        "picked and its "
        "details saved, the ride history with a ride sent by e-mail and its summary, the FTP "
        "settings with TrainingPeaks linked through the browser, the developer test panel, a new "
        "rider registered from the login page";

    Demo(Options options, Done done, std::function<void(const std::string&)> step);
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;
    ~Demo();

    void Start();
    void Frame();

    bool Finished() const { return finished_; }
    // The step under way, or the one that failed ("log in", "sensors", ...).
    const std::string& StepName() const { return stepName_; }
    // Why the failed step failed; empty while none failed.
    const std::string& Error() const { return error_; }
    // What the finished steps did: "logged in, Screen App paired (Windows), ...".
    std::string Facts() const;

private:
    void Next();
    // The ride's chat and the side panel's feedback (ChatFlows.cpp).
    void ChatAndFeedbackStep();
    // An upcoming race signed up to, a finished one's results (EventDetailFlows.cpp).
    void EventDetailStep();
    // A race organised, a group ride's workout picker (OrganizeFlows.cpp).
    void OrganiseStep();
    // The Orvane roads: sorted, the rider's road edited and shared, one imported (OrvaneFlows.cpp).
    void OrvaneRoadsStep();
    // A quick ride on the rider's own Orvane road (QuickRideFlows.cpp).
    void QuickRideStep();
    // The dashboard, its online riders and a ride with one of them (HomeFlows.cpp).
    void DashboardStep();
    // A library workout made harder and started on the Screen App (WorkoutsFlows.cpp).
    void WorkoutsLibraryStep();
    // The gear, a helmet equipped and an avatar changed (EquipmentFlows.cpp).
    void EquipmentStep();
    // The checklist, the survey answered along a branch and the tour ticked (OnboardFlows.cpp).
    void ChecklistAndSurveyStep();
    // The ride history after the rides (HistoryFlows.cpp).
    void RideHistoryStep();
    // The FTP settings and the connected services (SettingsFlows.cpp).
    void FtpSettingsStep();
    // The dashboard's activity browser (BrowserFlows.cpp).
    void BrowserStep();
    // The events page, its tabs and a race found by its code (EventFlows.cpp).
    void EventsStep();
    // The profile, a weight pick and a details save (ProfileFlows.cpp).
    void ProfileStep();
    // A new rider registered from the login page (RegisterFlows.cpp).
    void RegistrationStep();
    void Fail(const std::string& error);
    void Note(const std::string& text) const;

    Options options_;
    Done done_;
    std::function<void(const std::string&)> step_;
    std::size_t next_ = 0;
    std::string stepName_;
    std::string error_;
    bool finished_ = false;
    std::vector<std::string> facts_;
    std::unique_ptr<AutoLogin> login_;
    std::unique_ptr<ScreenPairing> pairing_;
    std::unique_ptr<SidePanelCheck> panel_;
    std::unique_ptr<ScreenAppPage> screenPage_;
    std::unique_ptr<SensorCheck> sensors_;
    std::unique_ptr<RoadRide> ride_;
    std::unique_ptr<RideEnd> rideEnd_;
    std::unique_ptr<ChatAndFeedback> chat_;
    std::unique_ptr<WorkoutRide> workout_;
    std::unique_ptr<TestPanelCheck> testPanel_;
    std::unique_ptr<RideHistoryTour> history_;
    std::unique_ptr<EventDetailTour> eventDetail_;
    std::unique_ptr<OrganiseTour> organise_;
    std::unique_ptr<OrvaneRoadsTour> orvane_;
    std::unique_ptr<QuickRideTour> quickRide_;
    std::unique_ptr<DashboardTour> dashboard_;
    std::unique_ptr<WorkoutsTour> workoutsLibrary_;
    std::unique_ptr<EquipmentTour> equipment_;
    std::unique_ptr<FtpSettings> ftpSettings_;
    std::unique_ptr<EventsVisit> events_;
    std::unique_ptr<ProfileVisit> profile_;
    std::unique_ptr<RegistrationFlow> registration_;
    std::unique_ptr<BrowserTour> browser_;
    std::unique_ptr<OnboardTour> onboard_;
    // The ride after it joined: its power read once a second.
    bool riding_ = false;
    std::chrono::steady_clock::time_point rideFrom_, nextSample_;
    std::string workoutName_, lastProgress_;
    long powerSum_ = 0;
    int powerSamples_ = 0;
};

}  // namespace nolvi::walk
