// nolvi: the companion app on the desktop, in a window or headless, against the platform's
// servers or the simulator built into it.

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/App.h"
#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/Cat3Manager.h"
#include "home/Cat2Home.h"
#include "platform/Ascii.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Url.h"
#include "platform/qt/QtAppWindow.h"
#include "platform/qt/QtBleNative.h"
#include "platform/qt/QtBluetoothRadio.h"
#include "platform/qt/QtDataFolder.h"
#include "platform/qt/QtDeepLinks.h"
#include "platform/qt/QtDevice.h"
#include "platform/qt/QtFrameLoop.h"
#include "platform/qt/QtPickers.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtRenderer.h"
#include "platform/qt/QtScreenCapture.h"
#include "platform/qt/QtSettings.h"
#include "platform/qt/QtSnapshots.h"
#include "platform/ui/InputField.h"
#include "sim/Pictures.h"
#include "sim/Simulator.h"
#include "sim/VirtualRadio.h"
#include "walk/Demo.h"
#include "walk/Screenshots.h"
#include "walk/SettingsFlows.h"
#include "walk/Status.h"
#include "walk/Walk.h"

namespace {

using nolvi::App;
using nolvi::Log;

// Set by SIGINT / SIGTERM / SIGHUP; the frame loop sees it within a frame and ends the app cleanly.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) {
    stopRequested = true;
}

void InstallStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

struct Options {
    std::string servers;
    std::string snapshotDir;
    std::string dataDir;
    double quitAfter = 0;  // seconds; 0: run until closed or stopped
    bool demo = false;
    bool headless = false;
    bool walk = false;
    bool probeDisplay = false;
    std::string link;              // a link to activate once the app runs, as the phone would
    std::string trainer = "ftms";  // the demo's virtual trainer
    bool verbose = false;          // the debug level's lines too
    std::string screenshotsDir;    // the developer's screenshots of the main pages, then end
};

// How long the headless demo takes here, measured (it ends by itself; --quit-after bounds it).
constexpr int kDemoSeconds = 235;

// The snapshots' view of what the screen shows.
nolvi::QtSnapshots::View SnapshotView(const nolvi::walk::ScreenView& view) {
    // A road swiped to on the roads page is a new picture too.
    std::string overlay = view.overlay;
    if (!view.road.empty()) overlay += (overlay.empty() ? "road " : " road ") + view.road;
    return {view.page, overlay, view.riding, view.sensors};
}

// The settings key under which the server list address is kept for the app.
constexpr const char* kServersUrlKey = nolvi::APIManager::kServersUrlKey;

// The BLE radio of the run: the simulator's virtual one for the demo only, else the computer's
// adapter. Without a usable adapter the radio refuses every call with the adapter error, and
// the sensor lists say that no adapter is available: a rider never sees made-up sensors.
void PlugRadio(nolvi::QtBleNative& ble, nolvi::sim::Simulator* sim) {
    if (sim) {
        ble.SetBackend(sim->radio());
        Log::Info("BLE: demo, using the virtual radio");
        return;
    }
    using State = nolvi::QtBluetoothRadio::Adapter::State;
    const auto adapter = nolvi::QtBluetoothRadio::FindAdapter();
    ble.SetBackend(std::make_shared<nolvi::QtBluetoothRadio>());
    Log::Info(adapter.state == State::Ready ? "BLE: Qt Bluetooth on adapter " + adapter.name
              : adapter.state == State::Absent
                  ? std::string("BLE: no Bluetooth adapter here")
                  : "BLE: Qt Bluetooth on adapter " + adapter.name + ", which is powered off");
}

// The demo account typed into the login page for the user, who only has to press "LOG IN".
void OfferDemoAccount(const nolvi::walk::Account& account) {
    auto* pm = nolvi::PageManager::instance;
    auto* page = pm ? pm->cat3Manager.Get() : nullptr;
    if (!page || !page->loginInputField || !page->passwordInputField) return;
    if (page->loginInputField->GetText().empty()) page->loginInputField->SetText(account.email);
    page->passwordInputField->SetText(account.password);
}

// Status lines go out as the walk's do: printable, without secrets.
using nolvi::walk::PrintLine;

// The settings with values that hold for this run only (the command line's), kept in memory:
// reads see them, writes to those keys stay here, everything else goes to the store.
class RunSettings : public nolvi::Settings {
public:
    RunSettings(std::shared_ptr<nolvi::Settings> store, std::map<std::string, std::string> run)
        : store_(std::move(store)), run_(std::move(run)) {}

    bool HasKey(const std::string& key) const override {
        return run_.count(key) > 0 || store_->HasKey(key);
    }
    int GetInt(const std::string& key, int fallback) const override {
        return run_.count(key) ? fallback : store_->GetInt(key, fallback);
    }
    float GetFloat(const std::string& key, float fallback) const override {
        return run_.count(key) ? fallback : store_->GetFloat(key, fallback);
    }
    std::string GetString(const std::string& key, const std::string& fallback) const override {
        const auto it = run_.find(key);
        return it != run_.end() ? it->second : store_->GetString(key, fallback);
    }
    void SetInt(const std::string& key, int value) override {
        if (!SetRun(key, std::to_string(value))) store_->SetInt(key, value);
    }
    void SetFloat(const std::string& key, float value) override {
        if (!SetRun(key, std::to_string(value))) store_->SetFloat(key, value);
    }
    void SetString(const std::string& key, const std::string& value) override {
        if (!SetRun(key, value)) store_->SetString(key, value);
    }
    void DeleteKey(const std::string& key) override {
        if (run_.count(key) == 0) store_->DeleteKey(key);
    }
    // The command line's values are no stored settings: clearing the store keeps them.
    void DeleteAll() override { store_->DeleteAll(); }
    void Save() override { store_->Save(); }

private:
    bool SetRun(const std::string& key, const std::string& value) {
        const auto it = run_.find(key);
        if (it == run_.end()) return false;
        it->second = value;
        return true;
    }
    std::shared_ptr<nolvi::Settings> store_;
    std::map<std::string, std::string> run_;
};

constexpr const char* kWriteCheckPrefix = ".nolvi-write-check-";

// Why a folder the app must write into cannot be used, or nothing when it can. A missing
// folder is created (owner-only, as the app would) and then checked like any other: the check
// writes into the folder itself only, never into a folder above it.
std::optional<std::string> UnusableFolder(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path probeIn = fs::absolute(dir, ec);
    if (ec) return ec.message();
    if (fs::exists(probeIn, ec)) {
        if (!fs::is_directory(probeIn, ec)) return "it is not a folder";
    } else if (const auto made = nolvi::QtDataFolder::CreateOwnerOnly(probeIn)) {
        return "it cannot be created: " + made.message();
    }
    // The probes of checks that a kill cut off.
    nolvi::QtDataFolder::RemoveInterruptedCopies(probeIn, kWriteCheckPrefix);
    std::string probe = (probeIn / (std::string(kWriteCheckPrefix) + "XXXXXX")).string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return std::string("it cannot be written: ") + std::strerror(errno);
    const bool written = ::write(fd, "x", 1) == 1;
    ::close(fd);
    ::unlink(probe.c_str());
    if (!written) return "it cannot be written";
    return std::nullopt;
}

// Refuses to start on a folder that cannot be used: a run that loses every setting, or every
// snapshot, is worse than no run.
bool CheckFolder(const char* what, const std::filesystem::path& dir) {
    const auto reason = UnusableFolder(dir);
    if (!reason) return true;
    std::fprintf(stderr, "nolvi: the %s folder %s cannot be used: %s\n", what, dir.c_str(),
                 reason->c_str());
    return false;
}

// Parsed before the application object exists: headless decides the Qt platform plugin.
std::optional<Options> ParseOptions(int argc, char** argv, int& exitCode) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Nolvi companion app."));
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption servers("servers", "Address of the server list (servers.json).",
                                     "URL");
    const QCommandLineOption demo("demo", "Run against the simulator, started in this process.");
    const QCommandLineOption headless("headless", "No window; a status line every second.");
    const QCommandLineOption snapshot(
        "snapshot",
        "Write a PNG of the screen whenever what it shows changes (at most one a second).", "DIR");
    const QCommandLineOption walk("walk", "A scripted walk-through against the simulator.");
    const QCommandLineOption quitAfter("quit-after", "End after this many seconds.", "SECONDS");
    const QCommandLineOption data("data", "Use this data folder.", "DIR");
    const QCommandLineOption link("link", "Open this link in the app, as the phone would.", "URL");
    const QCommandLineOption trainer(
        "trainer",
        "The demo's virtual trainer: ftms, wahoo, kickr-bike, saris, elite, tacx, xplova, "
        "kinetic or inride.",
        "KIND");
    const QCommandLineOption verbose(
        "verbose", "Also log the debug lines (every sensor notification, every slope sent).");
    const QCommandLineOption screenshots(
        "screenshots",
        "With --demo: log in, write a PNG of each main page and tutorial screen into "
        "DIR/1080x1920 and end.",
        "DIR");
    const QCommandLineOption probeDisplay(
        "probe-display", "End with 0 when a display answers, else with 1 (for scripts).");
    parser.addOptions({help, servers, demo, headless, snapshot, walk, quitAfter, data, probeDisplay,
                       link, trainer, verbose, screenshots});
    // Qt names the program "<executable_name>" before the application object exists.
    QString helpText = parser.helpText();
    helpText = QStringLiteral("Usage: nolvi [options]") +
               helpText.mid(std::max<qsizetype>(0, helpText.indexOf('\n')));
    auto usageError = [&](const QString& text) {
        std::fprintf(stderr, "nolvi: %s\n%s", qPrintable(text), qPrintable(helpText));
        exitCode = 2;
        return std::nullopt;
    };
    if (!parser.parse(args)) return usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(helpText), stdout);
        exitCode = 0;
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    Options o;
    o.servers = parser.value(servers).toStdString();
    if (parser.isSet(servers) && !nolvi::url::IsWebAddress(o.servers))
        return usageError(
            QStringLiteral("--servers needs the address of a server list (an http or https URL)"));
    o.demo = parser.isSet(demo);
    o.headless = parser.isSet(headless);
    o.snapshotDir = parser.value(snapshot).toStdString();
    o.dataDir = parser.value(data).toStdString();
    o.walk = parser.isSet(walk);
    o.probeDisplay = parser.isSet(probeDisplay);
    o.verbose = parser.isSet(verbose) || qEnvironmentVariableIntValue("NOLVI_VERBOSE") != 0;
    o.link = parser.value(link).toStdString();
    if (parser.isSet(link) && !nolvi::url::Parse(o.link))
        return usageError(QStringLiteral("--link needs a link (an absolute URL)"));
    if (parser.isSet(quitAfter)) {
        bool ok = false;
        o.quitAfter = parser.value(quitAfter).toDouble(&ok);
        if (!ok || !std::isfinite(o.quitAfter) || o.quitAfter <= 0)
            return usageError(QStringLiteral("--quit-after needs a number of seconds above 0"));
    }
    // The walk goes against the simulator unless it is given servers of its own.
    if (o.walk && o.servers.empty()) o.demo = true;
    o.screenshotsDir = parser.value(screenshots).toStdString();
    if (parser.isSet(screenshots) && (!o.demo || o.walk || o.screenshotsDir.empty()))
        return usageError(QStringLiteral(
            "--screenshots takes the pictures of the demo: it needs --demo (and no --walk)"));
    if (parser.isSet(trainer)) {
        o.trainer = parser.value(trainer).toStdString();
        if (!o.demo)
            return usageError(
                QStringLiteral("--trainer picks the demo's trainer: it needs --demo"));
        if (!nolvi::sim::VirtualRadio::DemoTrainer(o.trainer))
            return usageError(QStringLiteral("--trainer: no virtual trainer of the kind '%1'")
                                  .arg(parser.value(trainer)));
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const auto parsed = ParseOptions(argc, argv, exitCode);
    if (!parsed) return exitCode;
    Options options = *parsed;
    Log::SetDebugEnabled(options.verbose);

    if (!options.screenshotsDir.empty()) options.headless = true;
    const bool wantsWindow = options.probeDisplay || (!options.headless && !options.walk);
    const bool platformGiven = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!platformGiven) {
        if (!wantsWindow)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "wayland;xcb;offscreen");
        else if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            // A display that does not answer makes the window plugin fail; Qt then takes the
            // next one instead of aborting.
            qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
        else
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication qapp(argc, argv);
    const bool noDisplay = QGuiApplication::platformName() == QLatin1String("offscreen") ||
                           QGuiApplication::platformName() == QLatin1String("minimal");
    if (options.probeDisplay) {
        if (noDisplay) std::fprintf(stderr, "nolvi: no display answered\n");
        return noDisplay ? 1 : 0;
    }
    if (wantsWindow && noDisplay) {
        std::fprintf(stderr, "nolvi: no display answered; running headless\n");
        options.headless = true;
    }
    const bool windowed = !options.headless && !options.walk;
    QCoreApplication::setOrganizationName(QStringLiteral("Nolvi"));
    QCoreApplication::setApplicationName(QStringLiteral("nolvi"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NOLVI_APP_VERSION));
    InstallStopSignals();

    // The simulator first: it outlives the app that talks to it.
    std::unique_ptr<nolvi::sim::Simulator> sim;
    std::string demoTrainerAddress;  // empty: the fitness machine trainer
    nolvi::walk::DemoTrainer demoTrainer;
    if (options.demo) {
        sim = std::make_unique<nolvi::sim::Simulator>();
        QString error;
        if (!sim->start(&error)) {
            std::fprintf(stderr, "nolvi: the simulator did not start: %s\n", qPrintable(error));
            return 1;
        }
        if (options.servers.empty()) options.servers = sim->serversUrl().toStdString();
        Log::Info("Demo: simulator on 127.0.0.1, web API " + sim->baseUrl().toStdString());
        Log::Info("Demo: the simulated Screen App shows PIN " +
                  sim->screenApp().pin().toStdString() + "; type it on the Screen App page");
        if (options.trainer != "ftms") {
            // In place of the fitness machine trainer, at its address: the demo has one trainer.
            auto config = nolvi::sim::VirtualRadio::DemoTrainer(options.trainer);
            config->address = nolvi::sim::VirtualRadio::DemoTrainer("ftms")->address;
            demoTrainerAddress = nolvi::AsciiUpper(config->address);
            Log::Info("Demo: the virtual trainer is " + config->name);
            sim->radio()->AddPeripheral(std::move(*config));
        }
        demoTrainer = {options.trainer,
                       nolvi::AsciiUpper(nolvi::sim::VirtualRadio::DemoTrainer("ftms")->address)};
    }

    nolvi::QtPlatform::Options platformOptions;
    if (!options.dataDir.empty())
        platformOptions.dataFolder = options.dataDir;
    else if (options.demo)
        // The demo's logins and settings stay apart from a real installation's.
        platformOptions.dataFolder = nolvi::QtDataFolder::DefaultRoot() / "demo";
    else
        platformOptions.dataFolder = nolvi::QtDataFolder::DefaultRoot();
    if (!CheckFolder("data", platformOptions.dataFolder)) return 1;
    if (!options.snapshotDir.empty() && !CheckFolder("snapshot", options.snapshotDir)) return 1;
    nolvi::QtPlatform platform(platformOptions);
    if (!CheckFolder("data", platform.GetDataFolder().Root())) return 1;
    PlugRadio(platform.GetBle(), sim.get());

    // The server list address is the command line's, for this run only. Earlier versions saved
    // it; nothing else writes that key, so a stored value is such a leftover and would steer
    // every later plain run (to a demo port long gone, or worse).
    if (platform.GetSettings().HasKey(kServersUrlKey)) {
        Log::Info("Dropping a server list address an earlier run saved: " +
                  platform.GetSettings().GetString(kServersUrlKey));
        platform.GetSettings().DeleteKey(kServersUrlKey);
        platform.GetSettings().Save();
    }
    std::map<std::string, std::string> runValues;
    if (!options.servers.empty()) runValues[kServersUrlKey] = options.servers;
    // The dashboard's banners from the simulator's own pictures in the demo.
    if (sim)
        for (const auto& [key, path] :
             {std::pair{nolvi::Cat2Home::kOnboardingPictureKey[0],
                        nolvi::sim::Pictures::kOnboardingBanner[0]},
              std::pair{nolvi::Cat2Home::kOnboardingPictureKey[1],
                        nolvi::sim::Pictures::kOnboardingBanner[1]},
              std::pair{nolvi::Cat2Home::kOnboardingPictureKey[2],
                        nolvi::sim::Pictures::kOnboardingBanner[2]},
              std::pair{nolvi::Cat2Home::kDefaultPictureKey, nolvi::sim::Pictures::kHomeBanner}})
            runValues[key] = sim->baseUrl().toStdString() + path;
    // The simulator's link pages are visited in place of a browser, and the app comes back.
    if (sim) platform.SetBrowserOpener(nolvi::walk::LoopbackBrowser(platform.GetDevice()));
    nolvi::Platform services = platform.Make();
    auto settings = std::make_shared<RunSettings>(services.settings, std::move(runValues));
    services.settings = settings;
    Log::Info("nolvi " NOLVI_APP_VERSION "; data in " + platform.GetDataFolder().Root().string());
    Log::Info("Servers: " + settings->GetString(kServersUrlKey, "(default)"));

    int code = 0;
    {
        App app(services);
        nolvi::QtRenderer renderer(app);
        platform.GetScreenCapture().SetRenderer(&renderer);

        std::unique_ptr<nolvi::QtAppWindow> window;
        if (windowed) {
            window = std::make_unique<nolvi::QtAppWindow>(app, renderer);
            window->show();
            platform.GetDevice().TrackFocus();
            platform.GetPickers().SetWindow(window.get());
        }
        std::unique_ptr<nolvi::QtSnapshots> snapshots;
        if (!options.snapshotDir.empty())
            snapshots = std::make_unique<nolvi::QtSnapshots>(renderer, options.snapshotDir);

        using Steady = std::chrono::steady_clock;
        const auto started = Steady::now();
        const auto secondsSince = [started] {
            return std::chrono::duration<double>(Steady::now() - started).count();
        };
        auto nextStatus = started;
        bool firstFrame = true;
        std::optional<nolvi::walk::Account> demoAccount;
        if (sim)
            demoAccount = nolvi::walk::Account{nolvi::sim::WebApi::kDemoEmail,
                                               nolvi::sim::WebApi::kDemoPassword};
        std::unique_ptr<nolvi::walk::Walk> walk;
        if (options.walk)
            walk = std::make_unique<nolvi::walk::Walk>(
                options.servers,
                [](int walkCode) {
                    // After the frame that ends it: the loop is not torn down from inside itself.
                    QTimer::singleShot(0, [walkCode] { QCoreApplication::exit(walkCode); });
                },
                demoAccount);
        // The simulated Screen App, as a rider reads it off its screen.
        nolvi::walk::ScreenAppPeer screenApp;
        if (sim) {
            nolvi::sim::GatewaySim* gatewaySim = &sim->screenApp();
            screenApp.pin = [gatewaySim] { return gatewaySim->pin().toStdString(); };
            screenApp.quality = [gatewaySim] { return gatewaySim->screen().qualityLevel; };
            nolvi::walk::SetScreenPinSource(screenApp.pin);
        }
        if (walk) {
            walk->trainerAddress = demoTrainerAddress;
            walk->screenApp = screenApp;
        }
        // Headless, the demo drives the app by itself and ends; in a window the account is
        // offered to the user.
        std::unique_ptr<nolvi::walk::Demo> demo;
        // The demo's last line: how it ended, what it did and where its pictures are.
        const auto summary = [&](std::string how, const std::string& factsIntro,
                                 const std::string& separator) {
            const std::string facts = demo ? demo->Facts() : std::string();
            std::string tail = facts.empty() ? std::string() : factsIntro + facts;
            if (snapshots) {
                const int n = snapshots->Count();
                tail += (tail.empty() ? "" : separator) + std::to_string(n) +
                        (n == 1 ? " snapshot in " : " snapshots in ") + options.snapshotDir;
            }
            if (tail.empty() && how.back() == ';') how.pop_back();
            PrintLine("demo: " + how + (tail.empty() ? "" : " " + tail));
        };
        const auto seconds = [&] {
            return std::to_string(static_cast<int>(secondsSince() + 0.5)) + " s";
        };
        std::unique_ptr<nolvi::walk::Screenshots> screenshots;
        if (demoAccount && !options.screenshotsDir.empty())
            screenshots = std::make_unique<nolvi::walk::Screenshots>(
                *demoAccount, options.screenshotsDir, [](bool ok) {
                    QTimer::singleShot(0, [ok] { QCoreApplication::exit(ok ? 0 : 1); });
                });
        if (demoAccount && options.headless && !options.walk && !screenshots) {
            nolvi::walk::Demo::Options demoOptions{*demoAccount, demoTrainer};
            demoOptions.screenApp = screenApp;
            demo = std::make_unique<nolvi::walk::Demo>(
                demoOptions,
                [&](bool ok) {
                    if (snapshots) snapshots->Flush(SnapshotView(nolvi::walk::CurrentView()));
                    if (ok)
                        summary("done in " + seconds() + ":", "", ", ");
                    else
                        summary("failed after " + seconds() + " at the step \"" + demo->StepName() +
                                    "\": " + demo->Error() + ";",
                                "done before: ", "; ");
                    QTimer::singleShot(0, [ok] { QCoreApplication::exit(ok ? 0 : 1); });
                },
                [](const std::string& step) { Log::Info("Demo: " + step); });
            PrintLine("demo: the headless demo takes about " + std::to_string(kDemoSeconds) +
                      " s: " + nolvi::walk::Demo::kPlan + "; it ends by itself" +
                      (options.quitAfter > 0
                           ? " (or stops after " +
                                 QString::number(options.quitAfter).toStdString() + " s)"
                           : std::string()));
        }
        // Ends a run the demo had not finished, saying where it was.
        const auto stopDemo = [&](const std::string& by) {
            if (!demo || demo->Finished()) return;
            if (snapshots) snapshots->Flush(SnapshotView(nolvi::walk::CurrentView()));
            summary("stopped by " + by + " after " + seconds() + " during the step \"" +
                        demo->StepName() + "\";",
                    "done before: ", "; ");
        };
        nolvi::QtFrameLoop loop([&](double dt) {
            if (stopRequested) {
                Log::Info("Stopping on a signal");
                stopDemo("a signal");
                QCoreApplication::exit(0);
                return;
            }
            app.Tick(dt);
            loop.SetFrameRate(std::clamp(app.TargetFrameRate(), 1, 240));
            if (firstFrame) {
                firstFrame = false;
                if (windowed && demoAccount) OfferDemoAccount(*demoAccount);
                // After the first frame, when the app listens for links.
                if (!options.link.empty()) platform.GetDeepLinks().Activate(options.link);
            }
            if (snapshots) {
                // What the screen shows, once it is at rest: no half-slid page or panel.
                const nolvi::walk::ScreenView view = nolvi::walk::CurrentView();
                if (view.atRest) snapshots->Observe(SnapshotView(view), secondsSince());
            }
            if (window) window->Frame();
            if (walk) walk->Frame();
            if (demo) demo->Frame();
            if (screenshots) screenshots->Frame();
            const auto now = Steady::now();
            if (options.headless && !options.walk && now >= nextStatus) {
                PrintLine(nolvi::walk::StatusLine(demoTrainer));
                nextStatus += std::chrono::seconds(1);
            }
            if (options.quitAfter > 0 &&
                std::chrono::duration<double>(now - started).count() >= options.quitAfter) {
                stopDemo("--quit-after");
                demo.reset();
                QCoreApplication::exit(0);
            }
        });
        loop.Start();

        if (walk) walk->Start();
        if (demo) demo->Start();
        if (screenshots) screenshots->Start();

        code = QApplication::exec();
        nolvi::walk::SetScreenPinSource(nullptr);
        loop.Stop();
        platform.GetScreenCapture().SetRenderer(nullptr);
        platform.GetSettings().Save();
    }
    return code;
}
