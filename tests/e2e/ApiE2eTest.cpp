#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/App.h"
#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtSettings.h"
#include "sim/Simulator.h"

namespace nolvi {
namespace {

QCoreApplication& QtApp() {
    static int argc = 1;
    static char name[] = "api_e2e_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs Qt's event loop and the app's frames (about 120 a second) until done or the time is up.
bool RunUntil(App& app, const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer wall;
    wall.start();
    qint64 last = wall.nsecsElapsed();
    while (!done()) {
        if (wall.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = wall.nsecsElapsed();
        app.Tick(static_cast<double>(now - last) / 1e9);
        last = now;
        QThread::msleep(8);
    }
    return true;
}

TEST(ApiE2eTest, TheClientReadsTheServerStatusFromTheSimulator) {
    QtApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sim::Simulator simulator;
    QString error;
    ASSERT_TRUE(simulator.start(&error)) << error.toStdString();
    simulator.setServerStatus(1);

    QtPlatform::Options options;
    options.dataFolder = dir.path().toStdString();
    options.useKeyring = false;
    options.appVersion = "9.8.7";
    QtPlatform platform(options);
    // What the desktop app does with --servers.
    platform.GetSettings().SetString(APIManager::kServersUrlKey,
                                     simulator.serversUrl().toStdString());
    App app(platform.Make());
    ASSERT_NE(APIManager::instance, nullptr);

    std::shared_ptr<APIDef::ServerStatus> status;
    std::optional<std::string> failure;
    APIManager::instance->Call<std::shared_ptr<APIDef::ServerStatus>>(
        "server/status", std::nullopt, [&](auto s) { status = std::move(s); },
        [&](const std::string& text, const std::string&) { failure = text; });
    ASSERT_TRUE(RunUntil(
        app, [&] { return status || failure; }, 10000));
    ASSERT_FALSE(failure) << *failure;
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->status, APIDef::ServerStatus::StatusType::ServerUp);
    EXPECT_EQ(APIManager::instance->CurrentAPI(), simulator.baseUrl().toStdString());

    auto sent = simulator.lastRequest("server/status");
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->kind, "GET");
    EXPECT_EQ(sent->header("client-type"), "0");
    EXPECT_EQ(sent->header("client-version"), "9.8.7");
    EXPECT_TRUE(sent->header("token").isEmpty());
    EXPECT_EQ(simulator.requests("servers.json").size(), 1);
}

}  // namespace
}  // namespace nolvi
