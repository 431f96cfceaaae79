/*
 * Puts the simulator and the app in one process and gives tests the means to drive them: frames,
 * touches, a login, popup checks and screenshots. The constructor builds simulator, platform, app
 * and renderer in that order, as each later step uses what came before, and teardown runs the
 * other way. RunUntil is where Qt's events are handled and the app is ticked; RunFor and LogIn are
 * built on it, so after a Tap a test has to run frames before it looks for the result.
 */
#include "e2e/E2eHarness.h"
#include "qtsupport/QtAppEnvironment.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include <cstdlib>
#include <system_error>
#include <utility>

#include <gtest/gtest.h>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/qt/QtSettings.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "sim/WebApi.h"

namespace nolvi::e2e {

namespace {
// The initialiser is here for its side effect as the program loads; nothing reads the variable,
// hence maybe_unused.
[[maybe_unused]] const bool registered = qtsupport::RegisterQtApp<QGuiApplication>("nolvi_e2e");
}  // namespace

std::string PageKey() {
    auto* pm = PageManager::instance;
    const MAPage* page =
        pm && pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
    return page ? page->Key() : "";
}

bool AtRest(const std::string& key) {
    // The key must not be empty: a match with a real key proves that PageManager::instance exists,
    // and the second half relies on that.
    return PageKey() == key && !PageManager::instance->switchingBetweenScreens;
}

bool Tap(Node* node) {
    if (!node || !node->ActiveInHierarchy()) return false;
    auto& input = Engine::Get().GetInput();
    const Vec2 at = node->WorldRect().Center();
    input.PointerDown(at);
    input.PointerUp(at);
    return true;
}

E2eHarness::E2eHarness() : E2eHarness(Options{}) {}

E2eHarness::E2eHarness(Options options) {
    sim::Simulator::Options simOptions;
    simOptions.pairedStart = options.pairedStart;
    sim_ = std::make_unique<sim::Simulator>(simOptions);
    QString error;
    // ASSERT macros return from the function and so cannot be used in a constructor; the failure
    // is recorded and construction goes on.
    if (!sim_->start(&error)) ADD_FAILURE() << "simulator: " << error.toStdString();
    QtPlatform::Options po;
    po.dataFolder = (std::filesystem::path(folder_.path().toStdString()) / "data");
    po.useKeyring = false;
    po.appVersion = options.appVersion;
    platform_ = std::make_unique<QtPlatform>(po);
    // What the desktop app does with --servers.
    platform_->GetSettings().SetString(APIManager::kServersUrlKey,
                                       sim_->serversUrl().toStdString());
    // Comes after the server list is set, so a test's own settings have the last word.
    if (options.configure) options.configure(*sim_, *platform_);
    // Kept in a member because RestartApp needs it again, long after the options are gone.
    beforeStart_ = std::move(options.beforeStart);
    app_ = std::make_unique<App>(platform_->Make(), beforeStart_);
    renderer_ = std::make_unique<QtRenderer>(*app_);
}

void E2eHarness::RestartApp() {
    // The renderer refers to the app and goes first. The old app is reset before the new one is
    // made, since assigning directly would build the second while the first still lived.
    renderer_.reset();
    app_.reset();
    app_ = std::make_unique<App>(platform_->Make(), beforeStart_);
    renderer_ = std::make_unique<QtRenderer>(*app_);
}

// Spelled out because implicit destruction would start with beforeStart_, the last member
// declared, while the app was still alive.
E2eHarness::~E2eHarness() {
    renderer_.reset();
    app_.reset();
    platform_.reset();
    sim_.reset();
}

bool E2eHarness::RunUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer wall;
    wall.start();
    qint64 last = wall.nsecsElapsed();
    // The condition is tested before the first frame, so one that already holds returns true
    // without a tick.
    while (!done()) {
        if (wall.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        const qint64 now = wall.nsecsElapsed();
        // The app gets the real time since the last tick in seconds: a 16 ms gap gives 0.016, and
        // a slow frame gives a longer step.
        app_->Tick(static_cast<double>(now - last) / 1e9);
        last = now;
        QThread::usleep(8000);
    }
    return true;
}

void E2eHarness::RunFor(double seconds) {
    QElapsedTimer wall;
    wall.start();
    // The extra second lets the condition end the loop rather than the time limit: RunFor(0.5)
    // stops after 500 ms, well inside its 1500.
    RunUntil([&] { return wall.elapsed() >= seconds * 1000; }, seconds + 1);
}

void E2eHarness::LogIn() {
    ASSERT_TRUE(RunUntil([] {
        return LoginManager::instance && LoginManager::instance->userLogin.Get() &&
               APIManager::instance && APIManager::instance->CurrentAPI();
    }));
    LoginManager::instance->userLogin.Get()->Login(sim::WebApi::kDemoEmail,
                                                   sim::WebApi::kDemoPassword);
    ASSERT_TRUE(RunUntil([] { return LoginManager::instance->isLoggedIn; }));
}

std::filesystem::path E2eHarness::Snapshot(const std::string& name) {
    auto path = std::filesystem::path(folder_.path().toStdString()) / (name + ".png");
    if (!renderer_->SavePng(path.string())) ADD_FAILURE() << "could not write " << path;
    // A copy for a person to look at, when asked for.
    if (const char* keep = std::getenv("NOLVI_E2E_SNAPSHOTS"); keep && *keep) {
        std::error_code ec;
        std::filesystem::create_directories(keep, ec);
        std::filesystem::copy_file(path, std::filesystem::path(keep) / path.filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        // A folder that could not be made shows up here too, because the copy into it then fails
        // and sets ec again.
        if (ec)
            ADD_FAILURE() << "could not copy " << path << " to " << keep << ": " << ec.message();
    }
    return path;
}

bool E2eHarness::PopupShown() const {
    const PageManager* pm = PageManager::instance;
    if (!pm) return false;
    const auto alert = pm->alertObject.lock();
    return alert && alert->ActiveInHierarchy();
}

std::string E2eHarness::PopupMessage() const {
    if (!PopupShown()) return {};
    const Text* label = PageManager::instance->alertMessageLabel.Get();
    return label && label->GetNode().ActiveInHierarchy() ? label->text : std::string();
}

}  // namespace nolvi::e2e
