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
#include "app/PageStackManager.h"
#include "backend/APIManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "link/ScreenManager.h"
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
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtRenderer.h"
#include "platform/qt/QtScreenCapture.h"
#include "platform/qt/QtSettings.h"
#include "platform/qt/QtSnapshots.h"
#include "platform/ui/InputField.h"
#include "ride/RideManager.h"
#include "sensors/IHr.h"
#include "sensors/IPower.h"
#include "sensors/Icadence.h"
#include "sensors/SensorManager.h"
#include "sensors/SensorMenuItem.h"
#include "sim/Simulator.h"
#include "sim/VirtualRadio.h"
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
};

// The settings key under which the server list address is kept for the app.
constexpr const char* kServersUrlKey = nolvi::APIManager::kServersUrlKey;

// The current page's key ("category-id"), or "-" before the page manager has one.
std::string CurrentPage() {
    auto* pm = nolvi::PageManager::instance;
    if (!pm || !pm->PageStackManagement) return "-";
    const nolvi::MAPage* page = pm->PageStackManagement->CurrentPage();
    return page ? page->Key() : "-";
}

// True while pages slide or the input block after a switch runs.
bool PageSwitching() {
    auto* pm = nolvi::PageManager::instance;
    return pm && pm->switchingBetweenScreens;
}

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

// The value of a source's role as text, "-" while the role has no source.
template <class Role>
std::string SourceValue(const nolvi::Ref<nolvi::SensorMenuItem>& source,
                        int (Role::*value)() const) {
    const auto* row = source.Get();
    const auto* role = row ? dynamic_cast<const Role*>(row->sensor.get()) : nullptr;
    return role ? std::to_string((role->*value)()) : "-";
}

// The line printed once a second in headless mode. Fields the app cannot tell yet read "-".
std::string StatusLine() {
    const auto* login = nolvi::LoginManager::instance;
    const auto* sensors = nolvi::SensorManager::instance;
    std::string power = "-", cadence = "-", hr = "-";
    if (sensors) {
        power = SourceValue<nolvi::IPower>(
            sensors->powerSource ? sensors->powerSource : sensors->trainerSource,
            &nolvi::IPower::power);
        cadence = SourceValue<nolvi::Icadence>(sensors->cadenceSource, &nolvi::Icadence::cadence);
        hr = SourceValue<nolvi::IHr>(sensors->hrSource, &nolvi::IHr::hr);
    }
    std::string screen = "none";
    if (const auto* screens = nolvi::ScreenManager::instance;
        screens && screens->connectedScreenApp)
        screen = screens->connectedScreenApp->name +
                 (screens->connectedScreenApp->isTimedOut() ? "(pb)" : "(ok)");
    // The joined road, and the riders the road server reports on it.
    std::string ride = "no";
    std::size_t riders = 0;
    if (sensors && sensors->connectedRoadInfo) ride = sensors->connectedRoadInfo->name;
    if (const auto* rides = nolvi::RideManager::instance; rides && rides->riderList)
        riders = rides->riderList->size();
    std::string slope;
    if (const auto* rides = nolvi::RideManager::instance; rides && rides->myLatestRiderData) {
        char text[32];
        std::snprintf(text, sizeof text, " slope=%.1f%%", rides->myLatestRiderData->m * 100);
        slope = text;
    }
    // The trainer the power comes from, by its kind.
    std::string trainer = "-";
    if (const auto* row = sensors ? sensors->trainerSource.Get() : nullptr)
        trainer = row->typeLabel.empty() ? "?" : row->typeLabel;
    for (char& c : trainer)
        if (c == ' ') c = '_';
    std::string cards;
    if (const auto* rides = nolvi::RideManager::instance; rides && !rides->roadMenuItemList.empty())
        cards = " cards=" + std::to_string(rides->roadMenuItemList.size());
    return "page=" + CurrentPage() + " login=" + (login && login->isLoggedIn ? "yes" : "no") +
           " screen=" + screen + " ride=" + ride + " trainer=" + trainer + " power=" + power +
           " cadence=" + cadence + " hr=" + hr + " riders=" + std::to_string(riders) + slope +
           cards;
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
    const QCommandLineOption snapshot("snapshot", "Write a PNG of the screen at every page change.",
                                      "DIR");
    const QCommandLineOption walk("walk", "A scripted walk-through against the simulator.");
    const QCommandLineOption quitAfter("quit-after", "End after this many seconds.", "SECONDS");
    const QCommandLineOption data("data", "Use this data folder.", "DIR");
    const QCommandLineOption link("link", "Open this link in the app, as the phone would.", "URL");
    const QCommandLineOption trainer(
        "trainer",
        "The demo's virtual trainer: ftms, wahoo, kickr-bike, saris, elite, tacx, xplova, "
        "kinetic or inride.",
        "KIND");
    const QCommandLineOption probeDisplay(
        "probe-display", "End with 0 when a display answers, else with 1 (for scripts).");
    parser.addOptions({help, servers, demo, headless, snapshot, walk, quitAfter, data, probeDisplay,
                       link, trainer});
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
    if (options.demo) {
        sim = std::make_unique<nolvi::sim::Simulator>();
        QString error;
        if (!sim->start(&error)) {
            std::fprintf(stderr, "nolvi: the simulator did not start: %s\n", qPrintable(error));
            return 1;
        }
        if (options.servers.empty()) options.servers = sim->serversUrl().toStdString();
        Log::Info("Demo: simulator on 127.0.0.1, web API " + sim->baseUrl().toStdString());
        if (options.trainer != "ftms") {
            // In place of the fitness machine trainer, at its address: the demo has one trainer.
            auto config = nolvi::sim::VirtualRadio::DemoTrainer(options.trainer);
            config->address = nolvi::sim::VirtualRadio::DemoTrainer("ftms")->address;
            demoTrainerAddress = nolvi::AsciiUpper(config->address);
            Log::Info("Demo: the virtual trainer is " + config->name);
            sim->radio()->AddPeripheral(std::move(*config));
        }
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
        }
        std::unique_ptr<nolvi::QtSnapshots> snapshots;
        if (!options.snapshotDir.empty())
            snapshots = std::make_unique<nolvi::QtSnapshots>(renderer, options.snapshotDir);

        using Steady = std::chrono::steady_clock;
        const auto started = Steady::now();
        auto nextStatus = started;
        bool firstFrame = true;
        std::string shownPage = "-";
        std::optional<std::string> pendingShot;  // a page to snapshot once it has slid in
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
        if (walk) walk->trainerAddress = demoTrainerAddress;
        // Headless, the demo logs in by itself; in a window the account is offered to the user.
        std::unique_ptr<nolvi::walk::AutoLogin> autoLogin;
        std::unique_ptr<nolvi::walk::SensorCheck> demoSensors;
        std::unique_ptr<nolvi::walk::RoadRide> demoRide;
        if (demoAccount && options.headless && !options.walk)
            autoLogin = std::make_unique<nolvi::walk::AutoLogin>(
                *demoAccount,
                [&demoSensors, &demoRide, &demoTrainerAddress](const std::string& error) {
                    if (!error.empty()) {
                        Log::Warning("Demo: the demo login failed: " + error);
                        return;
                    }
                    Log::Info("Demo: logged in to the demo account");
                    demoSensors = std::make_unique<nolvi::walk::SensorCheck>(
                        [&demoRide](const std::string& sensorError) {
                            if (!sensorError.empty()) {
                                Log::Warning("Demo: " + sensorError);
                                return;
                            }
                            Log::Info("Demo: the virtual sensors are connected");
                            // Then a ride on the first running road.
                            demoRide = std::make_unique<nolvi::walk::RoadRide>(
                                [](const std::string& rideError) {
                                    if (rideError.empty()) {
                                        Log::Info("Demo: riding, joined on the road server");
                                        // The developer test panel's road cards, in the
                                        // status line.
                                        if (auto* rides = nolvi::RideManager::instance)
                                            rides->GetRoads();
                                    } else
                                        Log::Warning("Demo: " + rideError);
                                },
                                [](const std::string& step) { Log::Info("Demo: " + step); });
                            demoRide->Start();
                        },
                        [](const std::string& step) { Log::Info("Demo: " + step); });
                    demoSensors->trainerAddress = demoTrainerAddress;
                    demoSensors->Start();
                });
        nolvi::QtFrameLoop loop([&](double dt) {
            if (stopRequested) {
                Log::Info("Stopping on a signal");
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
                shownPage = CurrentPage();
                if (snapshots) snapshots->Take("start");
            } else if (const std::string page = CurrentPage(); page != shownPage) {
                shownPage = page;
                pendingShot = page;
            }
            if (snapshots && pendingShot && !PageSwitching()) {
                snapshots->OnPageChange(*pendingShot);
                pendingShot.reset();
            }
            if (window) window->Frame();
            if (walk) walk->Frame();
            if (autoLogin) autoLogin->Frame();
            if (demoSensors) demoSensors->Frame();
            if (demoRide) demoRide->Frame();
            const auto now = Steady::now();
            if (options.headless && !options.walk && now >= nextStatus) {
                PrintLine(StatusLine());
                nextStatus += std::chrono::seconds(1);
            }
            if (options.quitAfter > 0 &&
                std::chrono::duration<double>(now - started).count() >= options.quitAfter)
                QCoreApplication::exit(0);
        });
        loop.Start();

        if (walk) walk->Start();
        if (autoLogin) autoLogin->Start();

        code = QApplication::exec();
        loop.Stop();
        platform.GetScreenCapture().SetRenderer(nullptr);
        platform.GetSettings().Save();
    }
    return code;
}
