#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/App.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtRenderer.h"
#include "sim/Simulator.h"
#include "support/LogCapture.h"

namespace nolvi {
class Node;
}

namespace nolvi::e2e {

// The key ("category-ID") of the page on top, "" while there is none.
std::string PageKey();
// On the page of `key`, with no switch between pages under way.
bool AtRest(const std::string& key);
// A finger on the middle of a node: down and up through the engine's input, no frame run. False,
// and no touch, for a missing node or one not shown.
bool Tap(Node* node);

// One process: the simulator on free loopback ports and the app on the Qt platform (offscreen),
// its server list pointed at the simulator, driven at about 120 frames a second of real time.
class E2eHarness {
public:
    struct Options {
        std::string appVersion = "1.0.0";
        // Runs before the app is made: simulator faults, settings the app reads at start.
        std::function<void(sim::Simulator&, QtPlatform&)> configure;
        // Runs on the app's scene before it starts, at every start (see App).
        App::SceneTweak beforeStart = {};
        // The simulated Screen App reports to the rider from the start; false: it starts
        // unpaired and shows its PIN.
        bool pairedStart = true;
    };
    E2eHarness();
    explicit E2eHarness(Options options);
    ~E2eHarness();

    sim::Simulator& Sim() { return *sim_; }
    QtPlatform& Platform() { return *platform_; }
    App& GetApp() { return *app_; }
    QtRenderer& Renderer() { return *renderer_; }

    // A relaunch: the app goes and a new one starts on the same stores and files.
    void RestartApp();
    // The folder that holds the app's data folder (and the snapshots).
    std::filesystem::path Folder() const { return folder_.path().toStdString(); }

    // Runs Qt's event loop and the app's frames until done holds or the time is up.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10);
    void RunFor(double seconds);
    // The demo rider logs in through the app's login once its API is up; the test fails (and
    // the step stops) when either does not come.
    void LogIn();
    // Writes the current screen as a PNG in the harness's folder and returns its path; a copy
    // goes to $NOLVI_E2E_SNAPSHOTS when that is set.
    std::filesystem::path Snapshot(const std::string& name);

    // The custom popup as the user sees it: up or not, and its message.
    bool PopupShown() const;
    std::string PopupMessage() const;
    // Every log line of the app since the harness was made.
    const testing::LogCapture& Logs() const { return log_; }

private:
    testing::LogCapture log_;  // first in, last out
    QTemporaryDir folder_;
    std::unique_ptr<sim::Simulator> sim_;
    std::unique_ptr<QtPlatform> platform_;
    std::unique_ptr<App> app_;
    std::unique_ptr<QtRenderer> renderer_;
    App::SceneTweak beforeStart_;
};

}  // namespace nolvi::e2e
