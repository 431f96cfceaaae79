#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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
#include "walk/RegisterFlows.h"
#include "walk/RideFlows.h"
#include "walk/SettingsFlows.h"
#include "walk/WorkoutsFlows.h"

namespace nolvi {
class Cat5Manager;
class SensorMenuItem;
}  // namespace nolvi

namespace nolvi::walk {

// Writes a line to stdout. Lines may quote what servers sent (names, errors): no secret and no
// terminal control sequence gets through.
void PrintLine(const std::string& line);

// The scripted walk-through of `nolvi --walk`: drives the running app against its servers and
// prints each step ("walk: ..."); calls finish once, with 0 when every step passed, else 1.
// Steps are added here as the app grows. It waits by frames, so it needs no event loop of its
// own: the program calls Frame after each tick of the app.
// An account to log in with (the demo account of the simulator).
struct Account {
    std::string email;
    std::string password;
};

// Logs the running app in through the login page, as a rider would: waits for the form, taps
// the e-mail and password fields and types the account into them, presses "LOG IN", and waits
// for the home page. A stored login that the page resumes by itself counts as well. Reports
// once, with the error text on failure (empty on success).
class AutoLogin {
public:
    using Done = std::function<void(const std::string& error)>;
    // step, when given, hears each step as it happens ("typed the account", ...).
    AutoLogin(Account account, Done done, std::function<void(const std::string&)> step = {});
    AutoLogin(const AutoLogin&) = delete;
    AutoLogin& operator=(const AutoLogin&) = delete;

    void Start();
    // Call after each tick of the app.
    void Frame();

private:
    enum class Stage { Idle, WaitForm, WaitLogin, WaitHome, Done };
    void Finish(const std::string& error);
    void Note(const std::string& text) const;
    bool TypeAndPress();

    Account account_;
    Done done_;
    std::function<void(const std::string&)> step_;
    Stage stage_ = Stage::Idle;
    bool resumed_ = false;
    std::chrono::steady_clock::time_point deadline_;
};

// Finds the demo's heart-rate strap and its smart trainer (else its power meter) in the riding
// page's sensor list, taps both rows and waits for their first values. Reports once, with the error
// text on failure.
class SensorCheck {
public:
    using Done = std::function<void(const std::string& error)>;
    SensorCheck(Done done, std::function<void(const std::string&)> step);
    // The trainer to connect, by address; empty: the fitness machine trainer, else the power
    // meter.
    std::string trainerAddress;

    void Start();
    void Frame();

private:
    enum class Stage { Idle, WaitRows, WaitConnected, WaitValues, Done };
    void Finish(const std::string& error);
    // One tap on a row that is not connected, when the riding page shows it; a row that fell
    // back to disconnected after connecting is tapped again.
    struct Tap {
        bool landed = false;
        bool seenConnecting = false;
        void On(SensorMenuItem* row);
    };

    Done done_;
    std::function<void(const std::string&)> step_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::steady_clock::time_point reopened_;
    Tap strapTap_, meterTap_;
};

// Opens the side panel with the top bar's menu button on the home page, reads what it shows,
// leaves it open for `hold` seconds and closes it with a tap beside it. Reports once, with the
// error text on failure.
class SidePanelCheck {
public:
    using Done = std::function<void(const std::string& error)>;
    SidePanelCheck(Done done, std::function<void(const std::string&)> step, double hold = 1.5);

    void Start();
    void Frame();

private:
    enum class Stage { Idle, WaitHome, WaitOpen, Hold, WaitClosed, Done };
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_, reopened_;
};

// What the walk reads of the simulated Screen App, as a rider reads its screen: the PIN it
// shows (empty while paired) and the render quality it runs (0 low, 1 medium, 2 ultra). Unset
// outside the simulator.
struct ScreenAppPeer {
    std::function<std::string()> pin;
    std::function<int()> quality;
};

// Opens the page of the paired Screen App as the app does, reads its name and render quality,
// stays `hold` seconds and goes back with the top bar's back button. With a peer that tells
// the Screen App's quality it first presses "MEDIUM" and waits for the Screen App to take it.
// Reports once.
class ScreenAppPage {
public:
    using Done = std::function<void(const std::string& error)>;
    ScreenAppPage(Done done, std::function<void(const std::string&)> step, double hold = 1.5,
                  ScreenAppPeer peer = {});

    void Start();
    void Frame();

private:
    enum class Stage { Idle, WaitPage, WaitQuality, Hold, WaitBack, Done };
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    ScreenAppPeer peer_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_, reopened_;
};

// Shows the developer test panel (which no page opens), waits for its road cards and leaves it
// shown `hold` seconds. Reports once, with the error text on failure.
class TestPanelCheck {
public:
    using Done = std::function<void(const std::string& error)>;
    TestPanelCheck(Done done, std::function<void(const std::string&)> step, double hold = 1.5);

    void Start();
    void Frame();

private:
    enum class Stage { Idle, WaitCards, Hold, Done };
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_;
};

// Waits for the gateway link; when the Screen App shows a PIN, opens the keypad from the top
// bar and types it (with `wrongFirst`, a wrong one first, so the error line shows), until the
// pairing ends on the home page. Then waits for the registry to connect it and reads what the
// side panel shows. Reports once, with the error text on failure.
class ScreenPairing {
public:
    using Done = std::function<void(const std::string& error)>;
    ScreenPairing(Done done, std::function<void(const std::string&)> step, ScreenAppPeer peer = {},
                  bool wrongFirst = false, double hold = 0.5);

    void Start();
    void Frame();

private:
    enum class Stage {
        Idle,
        WaitGateway,
        WaitKeypad,
        Type,
        WaitError,
        HoldError,
        WaitHome,
        WaitScreen,
        WaitPanel,
        Done
    };
    void Finish(const std::string& error);
    // Taps the next key of `typing_`; true once every digit is typed.
    bool TypeNext();

    Done done_;
    std::function<void(const std::string&)> step_;
    ScreenAppPeer peer_;
    bool wrongFirst_;
    double hold_;
    std::string typing_;
    std::size_t typed_ = 0;
    bool typedWrong_ = false;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, nextKey_, holdUntil_, reopened_;
};

// Lists the running roads from the web API and loads the node file of the first one through
// the roads page's node loader, as the roads page will. Reports once, with the error text on
// failure.
class RoadsCheck {
public:
    using Done = std::function<void(const std::string& error)>;
    RoadsCheck(Done done, std::function<void(const std::string&)> step);

    void Start();
    void Frame();

private:
    enum class Stage { Idle, WaitRoads, WaitNodes, Done };
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    Stage stage_ = Stage::Idle;
    std::string nodesUrl_;
    std::string roadLabel_;
    // Set by the fetch's callbacks; the walk outlives them only through this shared flag.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::chrono::steady_clock::time_point deadline_;
};

// Rides a road as a rider would: opens the roads page, waits for its first start point and
// presses the start button; the Screen App starts the ride, the riding page follows it and joins
// the road server. Waits for the spectate answer, the user's own rider in the rider data and the
// relay carrying the trainer's power, and reads the riding page's values. The ride goes on, so
// the status line can show it. Reports once, with the error text on failure.
class RoadRide {
public:
    using Done = std::function<void(const std::string& error)>;
    // The roads page stays shown `hold` seconds before its start button is pressed; before
    // that its road carousel is swiped to the next road and back, each shown `hold` seconds.
    RoadRide(Done done, std::function<void(const std::string&)> step, double hold = 0);
    ~RoadRide();
    RoadRide(const RoadRide&) = delete;
    RoadRide& operator=(const RoadRide&) = delete;

    void Start();
    void Frame();

private:
    enum class Stage {
        Idle,
        WaitRoads,
        WaitSwipe,
        WaitScreen,
        WaitSpectate,
        WaitRider,
        WaitRelay,
        Done
    };
    void Finish(const std::string& error);
    bool SwipeCarousel(Cat5Manager& roadsPage, int direction);
    static std::string ShownRoad(const Cat5Manager& roadsPage);

    Done done_;
    std::function<void(const std::string&)> step_;
    Stage stage_ = Stage::Idle;
    std::shared_ptr<struct RoadRideState> state_;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::steady_clock::time_point relayFrom_;
    std::chrono::steady_clock::time_point reopened_;
    std::optional<std::chrono::steady_clock::time_point> pressAt_;
    double hold_ = 0;
    std::int32_t sentAtJoin_ = 0;
    // The road carousel is swiped to the next road and back once, before the start.
    bool carouselDone_ = false;
    int swipeTo_ = 0;
};

class Walk {
public:
    using Finish = std::function<void(int exitCode)>;
    // Without an account the login flow is left out.
    Walk(std::string serversUrl, Finish finish, std::optional<Account> account = std::nullopt);
    // The trainer the sensor step connects, by address; empty: the fitness machine trainer.
    std::string trainerAddress;
    // The simulated Screen App, read to pair it by its PIN and to see the quality chosen.
    ScreenAppPeer screenApp;

    void Start();
    void Frame();

private:
    void ListServers();
    void LogIn();
    void Pairing();
    void Panel();
    void ScreenPage();
    void Roads();
    void Sensors();
    void Ride();
    void EndRide();
    // In the ride: its chat and the side panel's feedback, then `then` (ChatFlows.cpp).
    void ChatAndFeedbackThen(std::function<void()> then);
    void RideWorkout();
    void EndWorkout();
    // The FTP settings and the connected services, then `then` (SettingsFlows.cpp).
    void FtpSettingsThen(std::function<void()> then);
    // After the workout: the dashboard's activity browser, then `then` (BrowserFlows.cpp).
    void BrowserThen(std::function<void()> then);
    // After the workout: the profile, a weight pick and a details save (ProfileFlows.cpp).
    void ProfileThen(std::function<void()> then);
    // The events page and a race found by its code (EventFlows.cpp).
    void EventsThen(std::function<void()> then);
    // The Orvane roads: sorted, edited, shared and one imported (OrvaneFlows.cpp).
    void OrvaneRoadsThen(std::function<void()> then);
    // The last flow: a new rider registered from the login page (RegisterFlows.cpp).
    void Registration();
    static void Step(const std::string& text);
    void End(int code);

    std::string serversUrl_;
    Finish finish_;
    bool waitingForList_ = false;
    void TestPanelRoads();
    void EventDetail();
    void Organise();
    // After the event detail: a quick ride on the rider's Orvane road (QuickRideFlows.cpp).
    void QuickRide();
    // After the quick ride: the dashboard's feed, its online riders and a ride with one of them
    // (HomeFlows.cpp), then `then`.
    void DashboardThen(std::function<void()> then);
    // After the dashboard: a library workout at +10 % (WorkoutsFlows.cpp), then `then`.
    void WorkoutsLibraryThen(std::function<void()> then);
    // After the quick ride: the gear, a helmet equipped and an avatar changed
    // (EquipmentFlows.cpp).
    void EquipmentThen(std::function<void()> then);
    // After the quick ride: the checklist and the survey, then `then` (OnboardFlows.cpp).
    void ChecklistAndSurveyThen(std::function<void()> then);
    void RideHistory();
    bool ended_ = false;
    std::chrono::steady_clock::time_point listDeadline_;
    std::optional<Account> account_;
    std::unique_ptr<AutoLogin> login_;
    std::unique_ptr<ScreenPairing> pairing_;
    std::unique_ptr<SidePanelCheck> panel_;
    std::unique_ptr<ScreenAppPage> screenPage_;
    std::unique_ptr<RoadsCheck> roads_;
    std::unique_ptr<SensorCheck> sensors_;
    std::unique_ptr<RoadRide> ride_;
    std::unique_ptr<RideEnd> rideEnd_;
    std::unique_ptr<ChatAndFeedback> chat_;
    std::unique_ptr<WorkoutRide> workout_;
    std::unique_ptr<RideEnd> workoutEnd_;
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
};

// The current page's key ("category-id"), or "" before there is one.
std::string PageKey();
// True once the page `key` is shown and at rest. While another page is shown and at rest, the
// page is opened again (at most once a second, noting it through `step`): the app may move
// elsewhere on its own, and a step acts only on the page it needs.
bool OnPage(const std::string& key, std::chrono::steady_clock::time_point& reopened,
            const std::function<void(const std::string&)>& step);

}  // namespace nolvi::walk
