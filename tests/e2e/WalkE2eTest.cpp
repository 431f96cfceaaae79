// The demo's and the walk's steps against the simulator: each acts on the page it needs, and
// acts again when the app moves to another page meanwhile.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "e2e/E2eHarness.h"
#include "link/ScreenManager.h"
#include "platform/qt/QtBleNative.h"
#include "ride/RideManager.h"
#include "sensors/SensorManager.h"
#include "sensors/SensorMenuItem.h"
#include "sim/Fault.h"
#include "sim/GatewaySim.h"
#include "sim/Simulator.h"
#include "sim/WebApi.h"
#include "walk/Demo.h"
#include "walk/RideFlows.h"
#include "walk/SettingsFlows.h"
#include "walk/Status.h"
#include "walk/Walk.h"

namespace nolvi::e2e {
namespace {

// Adds each comparison as 0 or 1. Without a manager the count is 0, so a caller that expects two
// sensors fails on the number and not on a null pointer.
int ConnectedRows() {
    int n = 0;
    if (auto* sm = SensorManager::instance)
        for (SensorMenuItem* row : sm->Rows()) n += row->state == SensorMenuItem::State::connected;
    return n;
}

// Holds the harness and what the callbacks of a step or a demo record. The steps under test do not
// run by themselves: a test calls Start once and then Frame from the predicate of h.RunUntil, so
// app and step advance together until the step's callback has fired.
class WalkE2eTest : public ::testing::Test {
protected:
    // Static, because the initialiser of h calls it while the fixture is still being built. The
    // reports start paused, so a test that needs a paired Screen App has to call
    // setStatusPaused(false) itself.
    static E2eHarness::Options Demo() {
        return {.configure = [](sim::Simulator& sim, QtPlatform& platform) {
            platform.GetBle().SetBackend(sim.radio());
            // Link pages are visited by the demo's browser stand-in, never a real browser.
            platform.SetBrowserOpener(walk::LoopbackBrowser(platform.GetDevice()));
            // The Screen App reports only when the test lets it.
            sim.screenApp().setStatusPaused(true);
        }};
    }
    // Runs the demo to its end; the views it showed, each once in a row, as "page|overlay|riding".
    std::vector<std::string> RunDemo(walk::Demo& demo, std::optional<bool>& ok) {
        // Local to one call, while viewSince, roadsShown and the two lines are members that are
        // not cleared here. The indexes of views and viewSince match only if a test calls RunDemo
        // once.
        std::vector<std::string> views;
        demo.Start();
        // The result of the wait is dropped on purpose: after 330 s without an end, ok is still
        // empty, and the caller has to check that before it reads the value.
        h.RunUntil(
            [&] {
                // The demo moves on first and the view is read afterwards, so what is recorded is
                // the state after this frame's action.
                demo.Frame();
                const walk::ScreenView v = walk::CurrentView();
                const std::string view =
                    v.page + "|" + v.overlay + "|" + (v.riding ? "riding" : "");
                // Views in motion are left out, and a view that stays up is stored once. Home,
                // Home, side panel, Home therefore gives three entries, the second Home being a
                // new one because the last entry differs from it.
                if (v.atRest && (views.empty() || views.back() != view)) {
                    views.push_back(view);
                    // Pushed together with the view, so viewSince[i] is the moment views[i] was
                    // first seen at rest. The hold of the summaries is measured from these times.
                    viewSince.push_back(std::chrono::steady_clock::now());
                }
                // The status line as a ride goes on, with the rider data it was made from.
                const std::string line = walk::StatusLine({"ftms", "C0:FF:EE:00:26:01"});
                // The line and the figures are taken in the same frame, so the test can compare
                // them without the rider data having moved on. Later matching frames overwrite the
                // record, and the last one is what the test checks.
                const auto* rides = RideManager::instance;
                // The first ride's, on the roads page's road (the quick ride comes later).
                if (rides && rides->riderList && rides->myLatestRiderData &&
                    line.find(" ahead=") != std::string::npos &&
                    line.find(" ride=harbour-loop ") != std::string::npos)
                    rideLine = {line, rides->riderList->size(), rides->myLatestRiderData->m};
                // The roads shown on the roads page, each once in a row.
                if (const auto road = line.find(" road="); road != std::string::npos) {
                    // The six characters skipped are " road=". The rest of the line is taken
                    // whole, blanks included, so this field has to stay the last one: "
                    // road=harbour-loop 1/9" gives "harbour-loop 1/9".
                    const std::string shown = line.substr(road + 6);
                    // A dash stands for no road and is not recorded. A road that comes back after
                    // another is stored again, which is how the swipe there and back shows up as
                    // three entries.
                    if (shown != "-" && (roadsShown.empty() || roadsShown.back() != shown))
                        roadsShown.push_back(shown);
                }
                // Keeps the last line with an interval and the manager's target at that moment.
                // The riders count is left at 0, since the workout check does not use it.
                if (line.find(" interval=") != std::string::npos)
                    workoutLine = {
                        line, 0, static_cast<double>(SensorManager::instance->targetPower.load())};
                // Ends on either outcome: the demo's callback sets ok to true or to false, and
                // both count as a value.
                return ok.has_value();
            },
            330);
        return views;
    }
    // Logs in through the walk's own step and not through the harness. A fatal failure in here
    // returns to the test, which then goes on, so the first error reported is the one to read.
    void LogIn() {
        walk::AutoLogin login({sim::WebApi::kDemoEmail, sim::WebApi::kDemoPassword},
                              [this](const std::string& error) {
                                  // The callback also comes with an error, so loggedIn means that
                                  // the step has ended, not that it succeeded. The wait stops
                                  // early on a refused login, and the comparison of loginError
                                  // with the empty string decides.
                                  loginError = error;
                                  loggedIn = true;
                              });
        login.Start();
        ASSERT_TRUE(h.RunUntil(
            [&] {
                // The login step is advanced here, once per check of the predicate; without this
                // call the wait would run out after 25 s.
                login.Frame();
                return loggedIn;
            },
            25));
        ASSERT_EQ(loginError, "");
    }
    // A status line together with the figures it is checked against. It stays empty if no matching
    // line came up, and then the test's regular expression fails on the empty text.
    struct Seen {
        std::string line;
        std::size_t riders = 0;
        double value = 0;  // the slope under the rider, or the trainer's target
    };
    Seen rideLine, workoutLine;
    // Entries read like "harbour-loop 1/9": the road, then its place in the carousel and the
    // number of roads.
    std::vector<std::string> roadsShown;
    // When each of the views RunDemo returns came up.
    std::vector<std::chrono::steady_clock::time_point> viewSince;
    // Lines reported by the step under test, in order; tests check them to learn how far a step
    // got.
    std::vector<std::string> steps;
    std::string loginError;
    bool loggedIn = false;
    // Declared last, so it is destroyed first: the strings and vectors above outlive the app that
    // runs during a test. A member that callbacks write to belongs above this line.
    E2eHarness h{Demo()};
};

// The Screen App's first report sends the app to the home page, as it must; the sensor step
// opens the riding page again and connects there.
TEST_F(WalkE2eTest, TheSensorStepOpensTheRidingPageAgainWhenTheAppLeavesIt) {
    LogIn();
    // A placeholder that no check expects. The step reports success with an empty string, so an
    // empty start value could not tell success from a step that has not ended.
    std::string error = "(not done)";
    walk::SensorCheck sensors([&](const std::string& e) { error = e; },
                              [&](const std::string& s) { steps.push_back(s); });
    // Start opens the riding page, but Frame is held back until the app has gone to the home page.
    // The step's first frame therefore finds the wrong page, which is the case under test.
    sensors.Start();
    ASSERT_TRUE(h.RunUntil([] { return PageKey() == "10-0"; }, 5));
    // Lifting the pause lets the first report through; it connects the Screen App and moves the
    // app from 10-0 to 2-0.
    h.Sim().screenApp().setStatusPaused(false);
    // The report lands while the step waits for its rows.
    ASSERT_TRUE(h.RunUntil(
        [] {
            // All three have to hold at once: the Screen App is known, the home page is current,
            // and the switch to it has finished. Otherwise the step could start in the middle of
            // the change.
            return ScreenManager::instance->connectedScreenApp && PageKey() == "2-0" &&
                   !PageManager::instance->switchingBetweenScreens;
        },
        10));
    EXPECT_TRUE(h.RunUntil(
        [&] {
            sensors.Frame();
            return error != "(not done)";
        },
        15));
    EXPECT_EQ(error, "");
    // The strap and the trainer. The count covers all rows, so a third connected sensor would fail
    // here too.
    EXPECT_EQ(ConnectedRows(), 2);
    EXPECT_EQ(PageKey(), "10-0");
    // It says why it opened the page again.
    std::string said;
    // Joined into one text, so the check does not depend on which entry holds the line and a
    // failure prints everything the step said.
    for (const auto& s : steps) said += s + "\n";
    EXPECT_NE(said.find("the app shows page 2-0; opening page 10-0 again"), std::string::npos)
        << said;
}

// The demo's road, start to end: each step acts on what the rider sees, and the demo says
// what it did.
TEST_F(WalkE2eTest, TheDemoGoesThroughEveryStepAndSaysWhatItDid) {
    sim::GatewaySim& screenApp = h.Sim().screenApp();
    screenApp.setStatusPaused(false);
    // Has to be set before the demo starts, or the pairing by PIN, with its views in the expected
    // list, would have nothing to do.
    screenApp.setPairedStart(false);  // the demo pairs by the PIN it shows
    // The manager is created while the app starts. The status line below is meant to show an app
    // that runs but knows nothing yet, which differs from no app at all: the page field already
    // has a value.
    ASSERT_TRUE(h.RunUntil([] { return SensorManager::instance != nullptr; }));
    // Nothing known yet: every field says so.
    EXPECT_TRUE(std::regex_match(walk::StatusLine({}),
                                 std::regex("page=\\S+ login=no screen=none ride=no trainer=- "
                                            "power=- cadence=- hr=- riders=0")))
        << walk::StatusLine({});
    // Three states: empty while the demo runs or when time ran out, then true or false from its
    // callback.
    std::optional<bool> ok;
    // The order of the values counts: account, trainer, seconds of riding, seconds a view is held.
    // The 3 comes back in the facts as "rode harbour-loop 3 s", and the 1.2 is the hold the
    // summaries are measured against.
    walk::Demo::Options options{{sim::WebApi::kDemoEmail, sim::WebApi::kDemoPassword},
                                {"ftms", "C0:FF:EE:00:26:01"},
                                3,
                                1.2};
    // Called when the demo wants the PIN, not now, so it gets the one the simulated Screen App
    // shows at that moment.
    options.screenApp.pin = [&] { return screenApp.pin().toStdString(); };
    walk::Demo demo(
        options, [&](bool result) { ok = result; },
        [&](const std::string& s) { steps.push_back(s); });
    const std::vector<std::string> views = RunDemo(demo, ok);
    // Checked before the value is read: an empty ok means that the demo did not end within
    // RunDemo's limit, while false means that a step failed and left its name and error.
    ASSERT_TRUE(ok.has_value());
    ASSERT_TRUE(*ok) << demo.StepName() << ": " << demo.Error();
    EXPECT_TRUE(demo.Finished());
    EXPECT_EQ(demo.Error(), "");
    EXPECT_EQ(demo.StepName(), "");  // no step under way
    EXPECT_TRUE(std::regex_match(
        demo.Facts(),
        std::regex(
            "logged in, Screen App paired \\(Windows\\), heart rate \\+ FTMS trainer "
            "connected, rode harbour-loop 3 s \\(avg [1-9][0-9]* W\\), chatted in the ride, "
            "feedback sent, ended it into its "
            "summary, rode the workout \"Openers\" in ERG \\(3 of 3 done \\([0-3] on "
            "target\\)\\) into its summary, browser: [0-9]+ roads, [0-9]+ events over [12] "
            "pages?, [0-9]+ workouts, events page: \\d+ upcoming races, found "
            "[A-Za-z0-9]{10} by its code, signed up to [A-Z0-9 ]+, results of "
            "[A-Z0-9 ]+: 150th of 200, organised DEMO CRIT on [A-Z0-9 ]+, Orvane roads: 2 own, "
            "shared DEMO-901, imported PAT-903-SHARE, quick ride ready on rs-[a-z0-9-]+, "
            "dashboard: 45 online, rode with [A-Z][a-z]+ [A-Z][a-z]+, "
            "workouts: started Group Ride Tempo at \\+10 % on [A-Za-z ]+, "
            "equipped Helmet 25, avatar [A-Z][a-z]+, "
            "checklist [1-8]/8 done, survey answered 3, tour ticked, "
            "picked 74 kg on the profile and saved its "
            "details, ride history 2/7, a ride sent by e-mail, its summary of "
            "[A-Z][A-Za-z ]+, TrainingPeaks linked, FTP 262 W set, registered a new rider "
            "\\(Z\\. LIND\\) who logged in")))
        << demo.Facts();
    // What the rider saw, in order (other views may come between).
    const char* const expected[] = {"login||",
                                    "Home||",
                                    "Pair a Screen App|pin error|",
                                    "Pair a Screen App||",
                                    "Home|side panel|",
                                    "Screen App||",
                                    "Riding||",
                                    "Roads||",
                                    "Riding||riding",
                                    "Ride chat||riding",
                                    "Riding|side panel settings|riding",
                                    "Riding|popup|riding",
                                    "Ride summary||",
                                    "Ride summary|route|",
                                    "Home||",
                                    "Riding|intervals|riding",
                                    "Ride summary|route|",
                                    "Home||",  // the activity browser
                                    "Events||",
                                    "Event detail||",  // a race found by its code
                                    "Event detail||",
                                    "Event detail|results|",
                                    "Orvane library||",
                                    "Orvane detail||",
                                    "Orvane edit||",
                                    "Orvane detail|popup|",  // the share code
                                    "Orvane library|upload|",
                                    "Orvane library|popup upload|",  // the import
                                    "Orvane library||",
                                    "Orvane detail||",
                                    "Orvane detail|orvane actions|",
                                    "Home|popup quick ride ready|",
                                    "Riding||riding",  // the quick ride
                                    "Ride summary|route|",
                                    "Home|feed|",  // the dashboard's feed
                                    "Online riders||",
                                    "Rider||",
                                    "Online riders|popup|",  // Ride with the rider?
                                    "Riding||riding",        // the ride with an online rider
                                    "Ride summary|route|",
                                    "Workouts||",
                                    "Workout||",
                                    "Riding||riding",  // the library workout
                                    "Ride summary|route|",
                                    "Equipment||",
                                    "Equipment items||",  // the helmets
                                    "Equipment detail||",
                                    "Equipment||",  // the helmet equipped
                                    "Avatars||",
                                    "Equipment||",  // the avatar changed
                                    "Getting started||",
                                    "Getting started|options|",  // a survey question
                                    "Profile||",
                                    "Details||",
                                    "Profile||",
                                    "Ride history||",
                                    "Ride summary|route|",  // a past ride shows its road
                                    "Ride history||",
                                    "Connected services||",
                                    "FTP settings||",
                                    "Home|test panel|",
                                    "Profile|popup|",
                                    "login||",
                                    "Create account||",
                                    "Create account|field errors|",
                                    "Home||"};
    // Position in the recorded views, shared by all the expected ones. It moves forward and not
    // back, so a view has to come up at or after the one listed before it, and views in between
    // are skipped.
    std::size_t at = 0;
    std::string seen;
    for (const auto& v : views) seen += v + "; ";
    for (const char* view : expected) {
        while (at < views.size() && views[at] != view) ++at;
        // Once a view is missing, at stands at the end of the list and the entries after it fail
        // as well. The first failure is the one that names the missing view.
        EXPECT_LT(at, views.size()) << view << " not in order in " << seen;
    }
    // The strap and the trainer are still connected after all the rides, the logout and the new
    // rider's login.
    EXPECT_EQ(walk::CurrentView().sensors, 2);
    // A summary stays up the demo's hold before it is closed, long enough to be photographed,
    // scrolled down to its route card on the way.
    const auto isSummary = [&](std::size_t i) { return views[i].rfind("Ride summary|", 0) == 0; };
    // Stops one short of the end, since a summary needs a following view to tell when it was
    // closed.
    for (std::size_t i = 0; i + 1 < views.size(); ++i) {
        // Measures a run of summary views once, from its first entry. With "Ride summary||" at 4,
        // "Ride summary|route|" at 5 and "Home||" at 6, i = 4 is measured and i = 5 is skipped.
        if (!isSummary(i) || (i > 0 && isSummary(i - 1))) continue;
        // Moves on to the first view that is no summary: in the run 4, 5 followed by Home at 6,
        // closed goes from 5 to 6.
        std::size_t closed = i + 1;
        while (closed + 1 < views.size() && isSummary(closed)) ++closed;
        // The time from the first summary view to the view that replaced it, scrolling included.
        // The limit is 1.1 s and not 1.2 s, because views are stamped when a frame sees them and
        // not when the hold starts.
        EXPECT_GE(std::chrono::duration<double>(viewSince[closed] - viewSince[i]).count(), 1.1)
            << "the summary closed before the demo's 1.2 s hold";
    }
    // Riding among the road's riders: every field has its value, the riders and the slope those
    // of the rider data, and the riders listed around the user's row.
    std::smatch m;
    // The whole line has to match, so a new or reordered field fails here. The groups are the
    // riders, those ahead, those behind and the slope. They point into rideLine.line, which must
    // not change while m is in use.
    ASSERT_TRUE(std::regex_match(rideLine.line, m,
                                 std::regex("page=10-0 login=yes screen=Windows\\(ok\\) "
                                            "ride=harbour-loop trainer=ftms power=[1-9][0-9]* "
                                            "cadence=[1-9][0-9]* hr=[1-9][0-9]* riders=([0-9]+) "
                                            "ahead=([0-9]+) behind=([0-9]+) "
                                            "slope=(-?[0-9]+\\.[0-9])%")))
        << rideLine.line;
    // The count printed must equal the size of the rider list saved in the same frame.
    EXPECT_EQ(std::stoul(m[1]), rideLine.riders);
    EXPECT_GT(rideLine.riders, 1u);
    // The one added is the user, who is neither ahead nor behind: with 4 riders, 1 ahead and 2
    // behind give 1 + 2 + 1 = 4.
    EXPECT_EQ(std::stoul(m[2]) + std::stoul(m[3]) + 1, rideLine.riders)
        << "the demo road's riders all ride the user's way";
    // The rider data holds the slope as a fraction and the line prints a percentage with one
    // decimal. A slope of 0.0437 is 4.37 against a printed 4.4, which is 0.03 off. Rounding can
    // cost up to 0.05, hence the 0.051.
    EXPECT_NEAR(std::stod(m[4]), rideLine.value * 100, 0.051);
    // On the roads page the status line names the road the carousel was swiped to, and back.
    std::string shown;
    for (const auto& r : roadsShown) shown += r + "; ";
    // Fatal, because the three entries are read by index below.
    ASSERT_GE(roadsShown.size(), 3u) << shown;
    // The comparison stops after the slash, so the number of started roads may change without
    // breaking the test, while the place in the carousel is fixed.
    EXPECT_TRUE(roadsShown[0].starts_with("harbour-loop 1/")) << shown;
    EXPECT_TRUE(roadsShown[1].starts_with("col-du-vent 2/")) << shown;
    EXPECT_TRUE(roadsShown[2].starts_with("harbour-loop 1/")) << shown;
    // The workout ride: the current interval and the trainer's target.
    ASSERT_TRUE(std::regex_match(workoutLine.line, m,
                                 std::regex("page=10-0 .* ride=harbour-loop .* riders=[0-9]+ "
                                            "interval=([1-3])/3 target=([0-9]+) slope=.*")))
        << workoutLine.line;
    // Group 2 is the target printed in the line. The manager's value was saved as a double in the
    // same frame and is cut back to a whole number here.
    EXPECT_EQ(std::stoi(m[2]), static_cast<int>(workoutLine.value));
    // The step lines say what each step did.
    std::string said;
    // Order is not checked on this text: the search for a line starts at the beginning each time.
    // The order of the demo is covered by the views above.
    for (const auto& s : steps) said += s + "\n";
    // Entries are pieces of the reported lines. Many stop right before a value that differs
    // between runs, such as a road, a rider or a count, so a change of wording breaks them but a
    // change of data does not.
    for (const char* line :
         {"log in as demo@nolvi.test on the login page",
          "show the developer test panel",
          "side panel open: D. RIDER; Home, Roads",
          "side panel closed",
          "Screen App page: ",
          "pressed the back button",
          "connected: NOLVI HR 01, NOLVI TRAINER 01",
          "roads page: swipe the road carousel left",
          "roads page: the carousel shows Col du Vent, Switzerland (2/",
          "roads page: swipe the road carousel right",
          "roads page: the carousel shows Harbour Loop, France (1/",
          "rode harbour-loop for 3 s, ",
          "say hello in the ride chat and send feedback from the side panel's settings",
          "chat: sent \"Hello riders, enjoy the road!\"",
          "chat: the road server relayed it",
          "feedback: pressed SEND FEEDBACK",
          "feedback: support says \"Thank you, we will get back to you shortly.\"",
          "end bar: press CONFIRM",
          "summary: press CLOSE",
          "workouts library: \"Openers\", 3 intervals, 36 s",
          "workout: 3 of 3 done",
          "look through the dashboard's browser: the events tab, its next page, the workouts tab",
          "browser: the roads tab, ",
          "browser: the events tab, ",
          "browser: the workouts tab, ",
          "open the events page from the side panel, its registered tab, and find a race by its "
          "code",
          "events page: ",
          "events page: registered tab, ",
          "search popup: typed ",
          "search: found ",
          "events: back on the events page",
          "event detail: SIGN UP",
          "event detail: results of ",
          "organise a race on a looped road with bots, a start and a preset, then a group ride's "
          "workout picker",
          "organise: ORGANISE RACE",
          "organise: the roads by elevation, highest first",
          "organise: Demo Crit on ",
          "organise: 12 bots of 70 to 280 W",
          "organise: the preset Elimination",
          "organise: DEMO CRIT on the registered tab",
          "organise: the group ride's workout",
          "on the Orvane road's page QUICK RIDE, wait until it is ready, RIDE NOW, end the ride",
          "open the Orvane roads from the side panel, sort them by length, edit and share the "
          "demo rider's road and import a friend's road by its code",
          "Orvane roads: sorted by length: LIGHTHOUSE CLIMB, ",
          "Orvane roads: saved, the road's page shows the new description",
          "Orvane roads: share code DEMO-901 on the clipboard",
          "Orvane roads: imported PAT-903-SHARE",
          "Orvane roads: library with the imported road: ",
          "Orvane road: QUICK RIDE",
          "quick ride: ready on rs-",
          "quick ride: riding on the Screen App",
          "summary: press CLOSE",
          "the dashboard's banner and feed, the online riders paged and sorted, a rider's page, "
          "\"Ride with\" ridden on the Screen App and ended",
          "online riders: 45 Online Riders, page 2",
          "online riders: sorted by distance",
          "rider: ",
          "online riders: Ride with ",
          "ride with ",
          "summary: press CLOSE",
          "Workouts from the side panel, a workout's detail, the slider to +10 %, CHANGE ROAD, "
          "TRAIN ON, end the ride",
          "workouts: opened from the side panel",
          "workouts: library with 9 workouts",
          "workouts: intensity +10 %, CHANGE ROAD to ",
          "workouts: TRAIN ON ",
          "workouts: riding the workout on the Screen App",
          "summary: press CLOSE",
          "open Equipment from the side panel, the helmets, USE THIS HELMET on the newest, then "
          "CHANGE AVATAR and another avatar",
          "equipment: opened from the side panel: GRANITE ROAD, VENT AERO, DUSK SHADES, CLUB KIT",
          "equipment: HELMET RACK 1/3, 12 helmets on the page",
          "equipment: the detail of HELMET 25, USE THIS HELMET",
          "equipment: equipped Helmet 25, the gear reloaded",
          "equipment: 6 avatars",
          "equipment: wearing ",
          "on the checklist page ANSWER THE RIDER SURVEY, answer along a branch, then TOUR",
          "survey: Would you join a group ride? Yes",
          "checklist: the tour ticked, ",
          "open the profile from the side panel's header, pick a weight and save the details",
          "profile: RIDER ID: ",
          "profile: picked 74 kg, saved",
          "details: demo@nolvi.test, France, born 1990-04-12",
          "details: saved, back on the profile",
          "ride history: page 1/7",
          "ride history: e-mail sent",
          "ride history: summary of ",
          "ride history: back from the summary",
          "test panel: 10 road cards",
          "log out, register a new rider from the login page, fix the form and log in",
          "registration: log out from the profile page",
          "registration: the server says The last name field is required.; The email has "
          "already been taken.; The password must be at least 8 characters.; The confirm and "
          "password must match.; Please accept",
          "registration: sent again as zoe.lind.",
          "@nolvi.test logged in on the home page as Z. LIND",
          "done"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
}

// A refused login is the earliest failure the demo can show, and it leaves a clear trace: the
// step's name stays set, an error is present, and the facts are empty because no step was
// completed.
TEST_F(WalkE2eTest, ADemoStepThatFailsEndsTheDemoAndIsNamed) {
    std::optional<bool> ok;
    // The account is known to the simulator and the password is wrong. The trainer is left at its
    // default, since the demo ends before it needs one.
    walk::Demo demo({{sim::WebApi::kDemoEmail, "not-the-password"}, {}, 3, 1.2},
                    [&](bool result) { ok = result; }, {});
    // The returned views are of no interest here; the call serves to run the demo until its
    // callback has set ok.
    RunDemo(demo, ok);
    ASSERT_TRUE(ok.has_value());
    EXPECT_FALSE(*ok);
    EXPECT_TRUE(demo.Finished());
    // After a full run the name is empty, so a name that remains tells which step ended the demo.
    EXPECT_EQ(demo.StepName(), "log in");
    EXPECT_NE(demo.Error(), "");
    EXPECT_EQ(demo.Facts(), "");
}

// A library without a workout to ride alone (a group ride is no such workout) ends the workout
// step at once, saying so.
TEST_F(WalkE2eTest, TheWorkoutStepFailsAtOnceWithoutALibraryWorkout) {
    // Takes a copy of the simulator's workout 42, dereferenced unchecked, so the simulator has to
    // keep that number and it has to remain a group ride.
    QJsonObject groupRide = *h.Sim().web().workout(42);
    // Replaces the library before the login, so the app cannot have read the full one by the time
    // the step looks for a workout.
    h.Sim().web().setWorkouts(QStringLiteral("library"), QJsonArray{groupRide});
    LogIn();
    // Empty until the callback comes. An empty string would mean success, which is why the state
    // is kept apart from the text.
    std::optional<std::string> error;
    walk::WorkoutRide workout([&](const std::string& e) { error = e; },
                              [&](const std::string& s) { steps.push_back(s); });
    workout.Start();
    // The limit of 5 s is part of the check: a step that went on waiting for a workout would fail
    // here even if it reported the right error later.
    ASSERT_TRUE(h.RunUntil(
        [&] {
            workout.Frame();
            return error.has_value();
        },
        5));
    EXPECT_EQ(*error, "the workouts library has no workout");
}

// Without the running roads the test panel step gives up after ten seconds and says why.
TEST_F(WalkE2eTest, TheTestPanelStepFailsWithoutRoadCards) {
    LogIn();
    // Set after the login, so that the login meets an unchanged server and the step alone has to
    // cope without the roads.
    h.Sim().setFault("roads/started", sim::Fault::Never);
    std::optional<std::string> error;
    walk::TestPanelCheck panel([&](const std::string& e) { error = e; },
                               [&](const std::string& s) { steps.push_back(s); }, 0);
    panel.Start();
    // First half of the time check: after 9 s the step must still be waiting. It would fail here
    // if it gave up early, for instance on the first empty list.
    EXPECT_FALSE(h.RunUntil(
        [&] {
            panel.Frame();
            return error.has_value();
        },
        9));
    // Second half: the error has to come within 5 s more. The two waits together place the end
    // between 9 and 14 s, around the 10 s the message names.
    ASSERT_TRUE(h.RunUntil(
        [&] {
            panel.Frame();
            return error.has_value();
        },
        5));
    EXPECT_EQ(*error, "no road cards after 10 s");
    // No step line was reported, since the step did not get as far as any road cards.
    EXPECT_TRUE(steps.empty());
    // The failed step must not leave the test panel over the page; an empty overlay shows that
    // nothing covers it.
    EXPECT_EQ(walk::CurrentView().overlay, "");
}

// A Screen App that keeps its quality: the step waits its 15 s for it, then says so.
TEST_F(WalkE2eTest, TheScreenAppPageStepFailsWhenTheQualityIsNotTaken) {
    LogIn();
    h.Sim().screenApp().setStatusPaused(false);
    // The page under test describes a connected Screen App, so the step is not started before
    // there is one.
    ASSERT_TRUE(h.RunUntil([] { return ScreenManager::instance->connectedScreenApp != nullptr; }));
    std::optional<std::string> error;
    // The peer's PIN reader stays empty and its quality reads 2 whatever is pressed. In the full
    // walk the reading is 1 once MEDIUM runs, so here the press goes out and its confirmation does
    // not come.
    walk::ScreenAppPage page([&](const std::string& e) { error = e; },
                             [&](const std::string& s) { steps.push_back(s); }, 0.5,
                             walk::ScreenAppPeer{{}, [] { return 2; }});
    page.Start();
    // 20 s leaves room for the step's own wait of 15 s and for opening the page before it.
    ASSERT_TRUE(h.RunUntil(
        [&] {
            page.Frame();
            return error.has_value();
        },
        20));
    EXPECT_EQ(*error, "the Screen App did not take the quality chosen");
    ASSERT_FALSE(steps.empty());
    // The last line reported shows where the step stopped: the button was pressed, and what failed
    // is the wait after it.
    EXPECT_EQ(steps.back(), "pressed MEDIUM");
}

// A popup over the Screen App page takes the back button's tap: the step says the page stayed.
TEST_F(WalkE2eTest, TheScreenAppPageStepFailsWhenTheBackButtonIsCovered) {
    LogIn();
    h.Sim().screenApp().setStatusPaused(false);
    ASSERT_TRUE(h.RunUntil([] { return ScreenManager::instance->connectedScreenApp != nullptr; }));
    std::optional<std::string> error;
    // Built without a peer, so the step has no quality to wait for and goes on to the back button.
    walk::ScreenAppPage page([&](const std::string& e) { error = e; },
                             [&](const std::string& s) { steps.push_back(s); }, 0.5);
    page.Start();
    // Waits for the first step line before the popup goes up, so that the step is already under
    // way. A popup shown earlier could stop it at another point and give a different error.
    ASSERT_TRUE(h.RunUntil(
        [&] {
            page.Frame();
            return !steps.empty();
        },
        10));
    PageManager::instance->ShowCustomPopup("Title", "Text", {});
    ASSERT_TRUE(h.RunUntil(
        [&] {
            page.Frame();
            return error.has_value();
        },
        20));
    EXPECT_EQ(*error, "the back button did not leave the Screen App page");
    // The page is still the Screen App's own, which proves that the tap did not go through the
    // popup.
    EXPECT_EQ(PageKey(), "1-1");
}

// The view the snapshots go by names what covers the page.
TEST_F(WalkE2eTest, TheViewNamesThePopupsOverThePage) {
    // The view is empty until the app shows a page, so the overlay checks start from a known one.
    ASSERT_TRUE(h.RunUntil([] { return walk::CurrentView().page == "login"; }, 10));
    auto* pm = PageManager::instance;
    EXPECT_EQ(walk::CurrentView().overlay, "");
    // The last argument is the popup's name. It becomes part of the overlay, giving "popup
    // NoScreen", and it is what HideCustomPopup is called with below.
    pm->ShowCustomPopup("No Screen app", "Please make sure the screen app is running.", {},
                        "NoScreen");
    EXPECT_EQ(walk::CurrentView().overlay, "popup NoScreen");
    pm->HideCustomPopup("NoScreen");
    // Without a name the overlay is the bare word "popup", with no blank after it.
    pm->ShowCustomPopup("Title", "Text", {});
    EXPECT_EQ(walk::CurrentView().overlay, "popup");
    pm->HideAllPopups("");
    EXPECT_EQ(walk::CurrentView().overlay, "");
    // The manager hands out a weak pointer, so it is locked first; the assertion stops the test if
    // the node is gone.
    auto notice = pm->NoInternetPopUp.lock();
    ASSERT_TRUE(notice);
    // Switched on by hand, so the test needs no lost connection. It is switched off again at the
    // end to leave the app as it was.
    notice->SetActive(true);
    EXPECT_EQ(walk::CurrentView().overlay, "no internet");
    notice->SetActive(false);
}

// The snapshots wait for rest: the side panel is not at rest while it slides open or shut.
TEST_F(WalkE2eTest, TheViewIsNotAtRestWhileTheSidePanelSlides) {
    LogIn();
    std::optional<std::string> error;
    // Opens and closes the panel. The callback for step lines is left empty, because this test
    // looks at the view alone.
    walk::SidePanelCheck panel([&](const std::string& e) { error = e; }, {}, 0);
    panel.Start();
    bool sliding = false;
    ASSERT_TRUE(h.RunUntil(
        [&] {
            panel.Frame();
            // Remembers that the view was in motion at least once. A check after the wait could
            // not show it, since the panel has come to rest by then.
            sliding = sliding || !walk::CurrentView().atRest;
            return error.has_value();
        },
        15));
    EXPECT_EQ(*error, "");
    EXPECT_TRUE(sliding);
    // The counterpart of the check above: once the step is done the view has to be at rest, or a
    // snapshot that waits for rest would not be taken.
    EXPECT_TRUE(walk::CurrentView().atRest);
}

// The walk-through: every flow in its order, to "done".
TEST_F(WalkE2eTest, TheWalkGoesThroughEveryFlowToDone) {
    sim::GatewaySim& screenApp = h.Sim().screenApp();
    screenApp.setStatusPaused(false);
    // Set before the walk starts, together with the PIN reader below: without a stored pairing the
    // walk has to ask for the PIN and type it.
    screenApp.setPairedStart(false);  // paired by the PIN it shows, as in nolvi --walk
    // The walk's exit code. Empty means that it has not ended, which is different from 0, its
    // success.
    std::optional<int> code;
    walk::Walk walk(
        h.Sim().serversUrl().toStdString(), [&](int c) { code = c; },
        walk::Account{sim::WebApi::kDemoEmail, sim::WebApi::kDemoPassword});
    walk.screenApp.pin = [&] { return screenApp.pin().toStdString(); };
    // The walk goes on only once the Screen App runs the quality pressed: the last value it read.
    int qualityRead = -1;
    // Stores what it returns, so the test can check the last value the walk was given. The start
    // value of -1 would remain if the walk did not ask at all.
    walk.screenApp.quality = [&] { return qualityRead = screenApp.screen().qualityLevel; };
    ::testing::internal::CaptureStdout();
    // The output is captured from before this call, so the walk's first lines are part of it.
    walk.Start();
    h.RunUntil(
        [&] {
            walk.Frame();
            return code.has_value();
        },
        200);
    // Read before the first assertion. That ends the capture even if the test stops below, and it
    // makes the output available to the failure messages.
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(code.has_value()) << out;
    EXPECT_EQ(*code, 0) << out;
    // The reading that belongs to MEDIUM, and the last one taken: the walk stopped asking once it
    // had it.
    EXPECT_EQ(qualityRead, 1);
    // Pieces of the printed lines in the order they must appear. Some are cut before a value that
    // varies, and one ends in a line break to fix the end of its line. A flow added to the walk
    // belongs at its place in this order.
    const char* const flows[] = {
        "walk: chosen API http://127.0.0.1:", "walk: server status 1",
        "walk: home page shown; logged in: ", "walk: Screen App: wait for the gateway",
        "walk: the Screen App shows the PIN ",
        // The dashboard turned the top bar's Screen App status on.
        "walk: tapped the top bar's Screen App status", "walk: keypad: typing the PIN ",
        "walk: pairing ended on the home page", "walk: Screen App paired: Windows",
        "walk: side panel open: ", "walk: side panel closed",
        "walk: Screen App page: You are connected to an Nolvi Screen App Running on Windows",
        "walk: pressed MEDIUM", "walk: the Screen App runs the MEDIUM quality",
        "walk: back on page 2-0", "walk: running roads: 9",
        "walk: node file of Harbour Loop: 2400 nodes, 8.2 km, 146 m "
        "between its lowest and highest point\n",
        "walk: connected: ", "walk: values: hr ",
        "walk: roads page: the carousel shows Col du Vent, Switzerland (2/9)",
        "walk: roads page: the carousel shows Harbour Loop, France (1/9)",
        "walk: riding page: riding Harbour Loop", "walk: relay: ",
        "walk: chat and feedback: a line in the ride chat, feedback from the side panel's settings",
        "walk: chat: sent \"Hello riders, enjoy the road!\"",
        "walk: chat: the road server relayed it, from Demo Rider", "walk: chat: Bot ",
        "walk: feedback: typed in the side panel's settings",
        "walk: feedback: pressed SEND FEEDBACK",
        "walk: feedback: support says \"Thank you, we will get back to you shortly.\"",
        "walk: riders list: 4 rows, ", "walk: end bar: press CONFIRM",
        "walk: summary: ", "walk: workouts library: \"Openers\"",
        "walk: start \"Openers\" on Harbour Loop at section 20 (workout 43)",
        "walk: riding page: 3 interval rows, ERG on, target 138 W", "walk: workout: 3 of 3 done",
        "walk: summary: ",
        "walk: activity browser: the roads, the events and their next page, the workouts",
        "walk: browser: the events tab, ",
        "walk: activity browser: ", "walk: events: opened from the side panel",
        "walk: events page: ", "walk: search: found ", "walk: events: back on the events page",
        "walk: Orvane roads: sorted by length: LIGHTHOUSE CLIMB, ",
        "walk: Orvane roads: share code DEMO-901 on the clipboard",
        "walk: Orvane roads: imported PAT-903-SHARE",
        "walk: FTP settings: link TrainingPeaks through the browser, pick an FTP",
        "walk: FTP settings: TrainingPeaks is not linked, so they lead to the connected services "
        "(Strava DISCONNECT, TrainingPeaks CONNECT)",
        "walk: connected services: pressed CONNECT for TrainingPeaks",
        "walk: connected services: back from the browser, TrainingPeaks DISCONNECT",
        "walk: FTP settings: the manual source chosen", "walk: FTP settings: 262 W saved",
        "walk: test panel: 10 road cards", "walk: done\n"};
    std::size_t at = 0;
    for (const char* flow : flows) {
        // The search goes on from the last match, so order counts. "walk: summary: " is listed
        // twice, and the second has to be found after "walk: workout: 3 of 3 done", which the
        // first summary cannot satisfy.
        at = out.find(flow, at);
        EXPECT_NE(at, std::string::npos) << flow << "\n" << out;
        // Stops at the first missing line. The position is then npos, and every later search from
        // there would fail as well and bury the real cause.
        if (at == std::string::npos) break;
    }
    // The riding page's figures are quoted as words, without the labels' trailing blanks.
    EXPECT_EQ(out.find(" ;"), std::string::npos) << out;
    // Ended once: a later frame ends nothing again.
    code.reset();
    // The callback would fill the emptied code again if the finished walk reported its end a
    // second time.
    walk.Frame();
    EXPECT_FALSE(code.has_value());
}

// The status line names the demo's trainer by the kind asked for, any other by its name.
TEST(WalkStatusTest, TheTrainerFieldNamesTheKindAskedForOrTheDevicesName) {
    const walk::DemoTrainer kickr{"kickr-bike", "C0:FF:EE:00:26:01"};
    // One row: the three texts known of a connected trainer, the trainer the demo asked for, and
    // the field expected.
    struct Case {
        const char* address;
        const char* name;
        const char* type;
        walk::DemoTrainer demo;
        const char* field;
    };
    // The address decides first, and letter case does not matter: "c0:ff:..." still gives
    // "kickr-bike". Another address gives the name, with blanks turned into underscores as in
    // KICKR_BIKE_7, since blanks separate the fields of the line. Without a name the type is used,
    // and with nothing known a question mark. Two empty addresses do not count as a match, as the
    // last row shows.
    const Case cases[] = {
        {"c0:ff:ee:00:26:01", "KICKR BIKE 01", "Wahoo", kickr, "kickr-bike"},
        {"C0:FF:EE:00:26:01", "NOLVI TRAINER 01", "FTMS", {"ftms", "C0:FF:EE:00:26:01"}, "ftms"},
        {"AA:BB:CC:DD:EE:FF", "KICKR BIKE 7", "Wahoo", kickr, "KICKR_BIKE_7"},
        {"AA:BB:CC:DD:EE:FF", "", "Elite Trainer", kickr, "Elite_Trainer"},
        {"", "", "", {}, "?"},
        {"", "KICKR BIKE 01", "Wahoo", {"kickr-bike", ""}, "KICKR_BIKE_01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walk::TrainerField(c.address, c.name, c.type, c.demo), c.field) << c.field;
}

// A harness of the demo's kind with something of the servers or the sensors changed first.
std::unique_ptr<E2eHarness> DemoWith(std::function<void(sim::Simulator&)> change) {
    // The hook keeps its own copy of change. Unlike the fixture's options, this one does not pause
    // the Screen App's reports, so a test that wants them paused does it in change.
    return std::make_unique<E2eHarness>(
        E2eHarness::Options{.configure = [change](sim::Simulator& sim, QtPlatform& platform) {
            platform.GetBle().SetBackend(sim.radio());
            platform.SetBrowserOpener(walk::LoopbackBrowser(platform.GetDevice()));
            // Runs last, so it can alter what the simulator offers by default. The check allows an
            // empty function, which would throw if it were called.
            if (change) change(sim);
        }});
}

// The walk run to its end, or for `seconds`: its exit code and what it printed.
struct WalkRun {
    // Stays empty when the time ran out before the walk ended; tests assert on it before they read
    // it.
    std::optional<int> code;
    std::string out;
};
// Sets neither a PIN reader nor a quality reader, unlike the test of the full walk. The callback
// writes to run by reference, and the walk is gone before run is returned.
WalkRun RunWalk(E2eHarness& h, double seconds, const std::string& trainerAddress = {}) {
    WalkRun run;
    walk::Walk walk(
        h.Sim().serversUrl().toStdString(), [&](int c) { run.code = c; },
        walk::Account{sim::WebApi::kDemoEmail, sim::WebApi::kDemoPassword});
    walk.trainerAddress = trainerAddress;
    ::testing::internal::CaptureStdout();
    walk.Start();
    // The outcome of the wait is not returned; a caller sees a timeout as an empty code, next to
    // the output printed so far.
    h.RunUntil(
        [&] {
            walk.Frame();
            return run.code.has_value();
        },
        seconds);
    // Reached after a timeout too, so the capture is closed before the next test opens one; Google
    // Test allows a single capture of stdout at a time.
    run.out = ::testing::internal::GetCapturedStdout();
    return run;
}

// A step that fails ends the walk with 1 and a line that names it; no later step runs.
struct WalkFault {
    // Becomes the ending of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::function<void(sim::Simulator&)> change;
    // The full last line the walk prints, without its line break, which the test adds.
    const char* line;
    // The limit for the whole run, not for the failing step. It has to exceed the step's own wait
    // plus the steps before it: the missing server list is reported after 15 s and gets 25.
    double seconds;
};
// Google Test finds this by argument lookup, so it has to stay in the namespace of WalkFault.
// Without it a failure would print the bytes of the struct.
void PrintTo(const WalkFault& fault, std::ostream* os) {
    *os << fault.name;
}

// Holds no harness of its own, because the simulator has to be changed by the parameter before the
// app starts.
class WalkFaultE2eTest : public ::testing::TestWithParam<WalkFault> {};

// The failing line has to be the end of the output. "walk: no server list after 15 s" has 31
// characters, so exactly 32 may remain from where it was last found, the line break included. One
// more line printed after it would make the number larger.
TEST_P(WalkFaultE2eTest, EndsTheWalkWithOneAndNamesTheStep) {
    const WalkFault& fault = GetParam();
    auto h = DemoWith(fault.change);
    const WalkRun run = RunWalk(*h, fault.seconds);
    ASSERT_TRUE(run.code.has_value()) << run.out;
    EXPECT_EQ(*run.code, 1) << run.out;
    EXPECT_NE(run.out.find(std::string(fault.line) + "\n"), std::string::npos) << run.out;
    // Guards against a walk that reports the failure and still goes on to its end.
    EXPECT_EQ(run.out.find("walk: done"), std::string::npos) << run.out;
    // The failed step's line is the last one.
    EXPECT_EQ(run.out.size() - run.out.rfind(fault.line), std::string(fault.line).size() + 1)
        << run.out;
}

// A row gives the name, the change made before the app starts, the last line expected and the time
// limit. The rows follow the walk's order, from the server list to the sensors, so a later fault
// needs a longer limit to let the earlier steps pass.
INSTANTIATE_TEST_SUITE_P(
    Steps, WalkFaultE2eTest,
    ::testing::Values(
        WalkFault{"NoServerList",
                  [](sim::Simulator& sim) { sim.setFault("servers.json", sim::Fault::Never); },
                  "walk: no server list after 15 s", 25},
        WalkFault{"PairingTimesOut",
                  [](sim::Simulator& sim) { sim.screenApp().setStatusPaused(true); },
                  "walk: pairing failed: no Screen App connected through the gateway", 45},
        WalkFault{"NoRunningRoads",
                  [](sim::Simulator& sim) { sim.setFault("roads/started", sim::Fault::Never); },
                  "walk: roads failed: the running roads could not be fetched", 45},
        WalkFault{"NoSensors",
                  [](sim::Simulator& sim) {
                      // The heart-rate strap connects but never sends a value.
                      sim.radio()->SetFaults("C0:FF:EE:00:0D:01", {.silent = true});
                  },
                  "walk: sensors failed: no values from the sensors", 70}),
    [](const ::testing::TestParamInfo<WalkFault>& info) { return std::string(info.param.name); });

// Without a fitness machine trainer the sensor step takes the power meter.
TEST(WalkSensorsE2eTest, ThePowerMeterStandsInForAMissingTrainer) {
    auto h = DemoWith([](sim::Simulator& sim) {
        // A cadence sensor in place of the trainer, at its address.
        auto other = sim::VirtualRadio::DemoPeripherals()[2];
        // Takes over the trainer's address, which is how the trainer drops out of the virtual
        // radio. The peripheral is a copy of the third demo entry, so the order of that list
        // matters here.
        other.address = "C0:FF:EE:00:26:01";
        other.name = "NOLVI CADENCE 02";
        sim.radio()->AddPeripheral(other);
    });
    // The same limit as the full walk, because with the power meter the walk is expected to go
    // through to the end.
    const WalkRun run = RunWalk(*h, 200);
    ASSERT_TRUE(run.code.has_value()) << run.out;
    EXPECT_EQ(*run.code, 0) << run.out;
    // The line break right after the power meter matters: it shows that the list ends there and no
    // trainer follows.
    for (const char* line : {"walk: sensor list: NOLVI HR 01 (HR), NOLVI POWER 01 (Power meter)\n",
                             "walk: connected: NOLVI HR 01, NOLVI POWER 01\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    // A figure has to start with a digit from 1 to 9, so a sensor that is connected but still
    // reads 0 does not pass.
    EXPECT_TRUE(
        std::regex_search(run.out, std::regex("walk: values: hr [1-9][0-9]* bpm, power [1-9][0-9]* "
                                              "W, cadence [1-9][0-9]* rpm\n")))
        << run.out;
}

// The demo connects the trainer of the kind asked for by its address, and says so.
TEST(WalkDemoE2eTest, TheDemoConnectsTheTrainerOfTheKindAskedFor) {
    auto h = DemoWith([](sim::Simulator& sim) {
        auto bike = *sim::VirtualRadio::DemoTrainer("kickr-bike");
        // Given the demo trainer's address, so it takes that one's place, and the demo, which is
        // told the same address, picks this bike.
        bike.address = "C0:FF:EE:00:26:01";
        sim.radio()->AddPeripheral(bike);
    });
    std::vector<std::string> steps;
    std::optional<bool> ok;
    walk::Demo demo(
        {{sim::WebApi::kDemoEmail, sim::WebApi::kDemoPassword},
         {"kickr-bike", "C0:FF:EE:00:26:01"},
         3,
         0.2},
        [&](bool result) { ok = result; }, [&](const std::string& s) { steps.push_back(s); });
    demo.Start();
    // Stops as soon as the ride step begins. By then the sensor step is complete and its fact is
    // recorded, and the rest of the long demo is not needed. An early end also stops the wait, and
    // the check below reports it.
    ASSERT_TRUE(h->RunUntil(
        [&] {
            demo.Frame();
            return ok.has_value() || demo.StepName() == "ride";
        },
        60))
        << demo.StepName() << ": " << demo.Error();
    EXPECT_FALSE(ok.has_value()) << demo.StepName() << ": " << demo.Error();
    // The whole text is compared, so it also proves that no fact of the ride has been added yet.
    EXPECT_EQ(demo.Facts(),
              "logged in, Screen App paired (Windows), heart rate + kickr-bike trainer connected");
    std::string said;
    for (const auto& s : steps) said += s + "\n";
    EXPECT_NE(said.find("connected: NOLVI HR 01, KICKR BIKE 3C2D\n"), std::string::npos) << said;
}

// Without the app every field of the status line and the view is unknown.
TEST(WalkStatusTest, WithoutTheAppNothingIsKnown) {
    // No harness is made in this test, so the app's managers do not exist and the code has to cope
    // with that. The page is a dash here, while a running app has a page even before the login.
    EXPECT_EQ(walk::StatusLine({"ftms", "C0:FF:EE:00:26:01"}),
              "page=- login=no screen=none ride=no trainer=- power=- cadence=- hr=- riders=0");
    // Unknown power is an empty optional and not 0, which a rider who stops pedalling could really
    // have.
    EXPECT_EQ(walk::CurrentPower(), std::nullopt);
    const walk::ScreenView view = walk::CurrentView();
    EXPECT_EQ(view.page, "");
    EXPECT_EQ(view.overlay, "");
    // With no app the view does not count as at rest, so code that waits for rest before a
    // snapshot goes on waiting.
    EXPECT_FALSE(view.atRest);
}

}  // namespace
}  // namespace nolvi::e2e
