// nolvi: the companion app on the desktop, in a window or headless, against the platform's
// servers or the simulator built into it.

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/App.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "platform/Log.h"
#include "platform/qt/QtAppWindow.h"
#include "platform/qt/QtBleNative.h"
#include "platform/qt/QtDataFolder.h"
#include "platform/qt/QtDevice.h"
#include "platform/qt/QtFrameLoop.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtRenderer.h"
#include "platform/qt/QtScreenCapture.h"
#include "platform/qt/QtSettings.h"
#include "platform/qt/QtSnapshots.h"
#include "sim/Simulator.h"

namespace {

using nolvi::App;
using nolvi::Log;

// Set by SIGINT / SIGTERM; the frame loop sees it within a frame and ends the app cleanly.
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
}

struct Options {
    std::string servers;
    std::string snapshotDir;
    std::string dataDir;
    double quitAfter = 0;  // seconds; 0: run until closed or stopped
    bool demo = false;
    bool headless = false;
    bool walk = false;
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

// The line printed once a second in headless mode. Fields the app cannot tell yet read "-".
std::string StatusLine() {
    const auto* login = nolvi::LoginManager::instance;
    return "page=" + CurrentPage() + " login=" + (login && login->isLoggedIn ? "yes" : "no") +
           " screen=none ride=no power=- cadence=- hr=- riders=0";
}

void Out(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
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
    parser.addOptions({help, servers, demo, headless, snapshot, walk, quitAfter, data});
    if (!parser.parse(args)) {
        std::fprintf(stderr, "nolvi: %s\n%s", qPrintable(parser.errorText()),
                     qPrintable(parser.helpText()));
        exitCode = 2;
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        exitCode = 0;
        return std::nullopt;
    }
    Options o;
    o.servers = parser.value(servers).toStdString();
    o.demo = parser.isSet(demo);
    o.headless = parser.isSet(headless);
    o.snapshotDir = parser.value(snapshot).toStdString();
    o.dataDir = parser.value(data).toStdString();
    o.walk = parser.isSet(walk);
    if (parser.isSet(quitAfter)) {
        bool ok = false;
        o.quitAfter = parser.value(quitAfter).toDouble(&ok);
        if (!ok || o.quitAfter <= 0) {
            std::fprintf(stderr, "nolvi: --quit-after needs a number of seconds above 0\n");
            exitCode = 2;
            return std::nullopt;
        }
    }
    // The walk goes against the simulator unless it is given servers of its own.
    if (o.walk && o.servers.empty()) o.demo = true;
    return o;
}

// The scripted walk-through: prints each step; ends the app with 0 when every step passed.
class Walk {
public:
    explicit Walk(std::string serversUrl) : serversUrl_(std::move(serversUrl)) {}

    void Start() {
        Step("start");
        Step("server list " + serversUrl_);
        ListServers();
    }

private:
    // The web API client fetches the list as it is read, once a frame here.
    void ListServers() {
        auto* api = nolvi::APIManager::instance;
        auto servers = api ? api->Servers() : nullptr;
        if (!servers) {
            if (++waitedFrames_ > 120 * 15) {
                Step("no server list after 15 s");
                Finish(1);
                return;
            }
            QTimer::singleShot(8, [this] { ListServers(); });
            return;
        }
        for (const auto& s : *servers) Step("  server " + s.name + " " + s.api);
        Step("chosen API " + api->CurrentAPI().value_or("(none)"));
        api->Call<std::shared_ptr<nolvi::APIDef::ServerStatus>>(
            "server/status", std::nullopt,
            [this](std::shared_ptr<nolvi::APIDef::ServerStatus> status) {
                Step("server status " +
                     (status ? std::to_string(static_cast<int>(status->status)) : "(none)"));
                Step("done");
                Finish(0);
            },
            [this](const std::string& error, const std::string&) {
                Step("server status failed: " + error);
                Finish(1);
            });
    }

private:
    static void Step(const std::string& text) { Out("walk: " + text); }
    static void Finish(int code) {
        QTimer::singleShot(0, [code] { QCoreApplication::exit(code); });
    }
    std::string serversUrl_;
    int waitedFrames_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const auto parsed = ParseOptions(argc, argv, exitCode);
    if (!parsed) return exitCode;
    Options options = *parsed;

    if (!options.headless && !options.walk && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "nolvi: no display; running headless\n");
        options.headless = true;
    }
    const bool windowed = !options.headless && !options.walk;
    if (!windowed && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication qapp(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Nolvi"));
    QCoreApplication::setApplicationName(QStringLiteral("nolvi"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NOLVI_APP_VERSION));
    InstallStopSignals();

    // The simulator first: it outlives the app that talks to it.
    std::unique_ptr<nolvi::sim::Simulator> sim;
    if (options.demo) {
        sim = std::make_unique<nolvi::sim::Simulator>();
        QString error;
        if (!sim->start(&error)) {
            std::fprintf(stderr, "nolvi: the simulator did not start: %s\n", qPrintable(error));
            return 1;
        }
        if (options.servers.empty()) options.servers = sim->serversUrl().toStdString();
        Log::Info("Demo: simulator on 127.0.0.1, web API " + sim->baseUrl().toStdString());
    }

    nolvi::QtPlatform::Options platformOptions;
    if (!options.dataDir.empty())
        platformOptions.dataFolder = options.dataDir;
    else if (options.demo)
        // The demo's logins and settings stay apart from a real installation's.
        platformOptions.dataFolder = nolvi::QtDataFolder::DefaultRoot() / "demo";
    nolvi::QtPlatform platform(platformOptions);
    if (sim) platform.GetBle().SetBackend(sim->radio());
    if (!options.servers.empty()) {
        platform.GetSettings().SetString(kServersUrlKey, options.servers);
        platform.GetSettings().Save();
    }
    Log::Info("nolvi " NOLVI_APP_VERSION "; data in " + platform.GetDataFolder().Root().string());
    Log::Info("Servers: " + platform.GetSettings().GetString(kServersUrlKey, "(none)"));

    int code = 0;
    {
        App app(platform.Make());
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
            const auto now = Steady::now();
            if (options.headless && !options.walk && now >= nextStatus) {
                Out(StatusLine());
                nextStatus += std::chrono::seconds(1);
            }
            if (options.quitAfter > 0 &&
                std::chrono::duration<double>(now - started).count() >= options.quitAfter)
                QCoreApplication::exit(0);
        });
        loop.Start();

        std::unique_ptr<Walk> walk;
        if (options.walk) {
            walk = std::make_unique<Walk>(options.servers);
            walk->Start();
        }

        code = QApplication::exec();
        loop.Stop();
        platform.GetScreenCapture().SetRenderer(nullptr);
        platform.GetSettings().Save();
    }
    return code;
}
