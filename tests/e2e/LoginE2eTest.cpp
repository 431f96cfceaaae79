// A login against the simulator over real HTTP, and its resumption by a new app on the same
// stores.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "backend/records/AccountRecords.h"
#include "link/MobileGateway.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtRenderer.h"
#include "platform/qt/QtSecureStore.h"
#include "platform/qt/QtSettings.h"
#include "platform/ui/Text.h"
#include "qtsupport/QtAppEnvironment.h"
#include "sim/Simulator.h"
#include "support/LogCapture.h"

namespace nolvi::e2e {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("nolvi_login_e2e");

// The simulator and one platform (settings, secrets, files) that apps come and go on.
class LoginE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        QtPlatform::Options po;
        po.dataFolder = std::filesystem::path(folder.path().toStdString()) / "data";
        po.useKeyring = false;
        platform = std::make_unique<QtPlatform>(po);
        platform->GetSettings().SetString(APIManager::kServersUrlKey,
                                          sim.serversUrl().toStdString());
    }
    void TearDown() override {
        app.reset();
        platform.reset();
    }

    void StartApp() {
        app.reset();
        app = std::make_unique<App>(platform->Make());
    }
    bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
        QElapsedTimer wall;
        wall.start();
        qint64 last = wall.nsecsElapsed();
        while (!done()) {
            if (wall.elapsed() > seconds * 1000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            const qint64 now = wall.nsecsElapsed();
            app->Tick(static_cast<double>(now - last) / 1e9);
            last = now;
            QThread::usleep(8000);
        }
        return true;
    }
    // Logs in or checks a token through the running app; the texts it raised.
    std::vector<std::string> Await(const std::function<void(UserLogin&)>& send) {
        std::vector<std::string> raised;
        UserLogin& login = *LoginManager::instance->userLogin.Get();
        const auto ok =
            login.loginSuccess.Add([&](const std::string& t) { raised.push_back("ok: " + t); });
        const auto error =
            login.loginError.Add([&](const std::string& t) { raised.push_back("error: " + t); });
        EXPECT_TRUE(RunUntil([] { return APIManager::instance->Servers() != nullptr; }));
        send(login);
        EXPECT_TRUE(RunUntil([&] { return !raised.empty(); }));
        RunUntil([] { return false; }, 0.2);  // a second raise would come now
        login.loginSuccess.Remove(ok);
        login.loginError.Remove(error);
        return raised;
    }
    // Every text on the scene, shown or not.
    std::vector<std::string> SceneTexts() const {
        std::vector<std::string> texts;
        for (const Text* t : app->Root().GetComponentsInChildren<Text>(true))
            texts.push_back(t->text);
        return texts;
    }
    void ExpectNowhere(const std::string& secret) {
        for (const auto& line : log.lines())
            EXPECT_EQ(line.message.find(secret), std::string::npos) << line.message;
        for (const auto& text : SceneTexts()) EXPECT_EQ(text.find(secret), std::string::npos);
        platform->GetSettings().Save();
        // Only the secret store's own file may hold it.
        QDirIterator files(folder.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            if (file.readAll().contains(QByteArray::fromStdString(secret))) {
                EXPECT_TRUE(path.contains("secret", Qt::CaseInsensitive)) << path.toStdString();
            }
        }
    }

    testing::LogCapture log;
    sim::Simulator sim;
    QTemporaryDir folder;
    std::unique_ptr<QtPlatform> platform;
    std::unique_ptr<App> app;
};

TEST_F(LoginE2eTest, LogsInAndANewAppResumesTheSessionFromTheStoredToken) {
    StartApp();
    EXPECT_EQ(Await([](UserLogin& l) { l.Login(sim::WebApi::kDemoEmail, "wrong"); }),
              std::vector<std::string>{"error: Wrong e-mail or password"});
    EXPECT_EQ(LoginManager::instance->loggedInUserInfo, nullptr);

    EXPECT_EQ(
        Await([](UserLogin& l) { l.Login(sim::WebApi::kDemoEmail, sim::WebApi::kDemoPassword); }),
        std::vector<std::string>{"ok: Logged in !"});
    const auto user = LoginManager::instance->loggedInUserInfo;
    ASSERT_TRUE(user);
    EXPECT_EQ(user->email, sim::WebApi::kDemoEmail);
    ASSERT_TRUE(user->country);
    EXPECT_EQ(user->country->code1, "fr");
    const std::string token = user->token;
    const std::string uuid = user->uuid;
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(MobileGateway::instance->sendQueue.size(), 1u);
    // The registration asks the web API, with the new session, where the gateway is.
    EXPECT_TRUE(RunUntil([] { return MobileGateway::instance->port != 0; }));
    EXPECT_EQ(MobileGateway::instance->ip, "127.0.0.1");
    EXPECT_EQ(MobileGateway::instance->port, sim.gatewayPort());
    const auto sent = sim.lastRequest("auth/login");
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->header("client-type").isEmpty());
    EXPECT_EQ(platform->GetSecureStore().Get("token"), token);
    EXPECT_EQ(platform->GetSecureStore().Get("uuid"), uuid);
    EXPECT_FALSE(platform->GetSettings().HasKey("token"));
    ExpectNowhere(token);
    ExpectNowhere(sim::WebApi::kDemoPassword);

    // A relaunch: nothing in memory, the stored pair opens the session again.
    StartApp();
    ASSERT_EQ(LoginManager::instance->loggedInUserInfo, nullptr);
    const auto storedToken = platform->GetSecureStore().Get("token");
    const auto storedUuid = platform->GetSecureStore().Get("uuid");
    ASSERT_TRUE(storedToken && storedUuid);
    EXPECT_EQ(Await([&](UserLogin& l) { l.Auth(*storedUuid, *storedToken); }),
              std::vector<std::string>{"ok: Logged in !"});
    ASSERT_TRUE(LoginManager::instance->loggedInUserInfo);
    EXPECT_EQ(LoginManager::instance->loggedInUserInfo->uuid, uuid);
    EXPECT_EQ(sim.lastRequest("auth/is_auth")->header("token").toStdString(), token);
    ExpectNowhere(token);

    // The simulator forgets the session: the same pair is refused.
    sim.web().endSessions();
    LoginManager::instance->OnDisConnectButtonClick();
    EXPECT_EQ(Await([&](UserLogin& l) { l.Auth(*storedUuid, *storedToken); }),
              std::vector<std::string>{"error: Unauthorized"});
    EXPECT_EQ(LoginManager::instance->loggedInUserInfo, nullptr);
}

}  // namespace
}  // namespace nolvi::e2e
