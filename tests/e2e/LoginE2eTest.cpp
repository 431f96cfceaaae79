// A login against the simulator over real HTTP, and its resumption by a new app on the same
// stores.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/App.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "backend/records/AccountRecords.h"
#include "e2e/E2eHarness.h"
#include "link/MobileGateway.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtSecureStore.h"
#include "platform/qt/QtSettings.h"
#include "platform/ui/Text.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

// The simulator and one platform (settings, secrets, files) that apps come and go on.
class LoginE2eTest : public ::testing::Test {
protected:
    bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
        return h.RunUntil(done, seconds);
    }
    // Logs in or checks a token through the running app (or, without send, waits for what the
    // app asks on its own); the texts it raised.
    std::vector<std::string> Await(const std::function<void(UserLogin&)>& send) {
        std::vector<std::string> raised;
        UserLogin& login = *LoginManager::instance->userLogin.Get();
        const auto ok =
            login.loginSuccess.Add([&](const std::string& t) { raised.push_back("ok: " + t); });
        const auto error =
            login.loginError.Add([&](const std::string& t) { raised.push_back("error: " + t); });
        EXPECT_TRUE(RunUntil([] { return APIManager::instance->Servers() != nullptr; }));
        if (send) send(login);
        EXPECT_TRUE(RunUntil([&] { return !raised.empty(); }));
        RunUntil([] { return false; }, 0.2);  // a second raise would come now
        login.loginSuccess.Remove(ok);
        login.loginError.Remove(error);
        return raised;
    }
    // Every text on the scene, shown or not.
    std::vector<std::string> SceneTexts() {
        std::vector<std::string> texts;
        for (const Text* t : h.GetApp().Root().GetComponentsInChildren<Text>(true))
            texts.push_back(t->text);
        return texts;
    }
    void ExpectNowhere(const std::string& secret) {
        for (const auto& line : h.Logs().lines())
            EXPECT_EQ(line.message.find(secret), std::string::npos) << line.message;
        for (const auto& text : SceneTexts()) EXPECT_EQ(text.find(secret), std::string::npos);
        h.Platform().GetSettings().Save();
        // Only the secret store's own file may hold it.
        QDirIterator files(QString::fromStdString(h.Folder().string()), QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            if (file.readAll().contains(QByteArray::fromStdString(secret))) {
                EXPECT_TRUE(path.contains("secret", Qt::CaseInsensitive)) << path.toStdString();
            }
        }
    }

    E2eHarness h;
    sim::Simulator& sim = h.Sim();
    QtPlatform& platform = h.Platform();
};

TEST_F(LoginE2eTest, LogsInAndANewAppResumesTheSessionFromTheStoredToken) {
    // The first start checks the server's status; with nothing stored, no session check.
    ASSERT_TRUE(RunUntil([&] { return sim.requests("server/status").size() == 1; }));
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
    EXPECT_EQ(MobileGateway::instance->PendingPackets().size(), 1u);
    // The registration asks the web API, with the new session, where the gateway is.
    EXPECT_TRUE(RunUntil([] { return MobileGateway::instance->port != 0; }));
    EXPECT_EQ(MobileGateway::instance->ip, "127.0.0.1");
    EXPECT_EQ(MobileGateway::instance->port, sim.gatewayPort());
    const auto sent = sim.lastRequest("auth/login");
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->header("client-type").isEmpty());
    EXPECT_EQ(platform.GetSecureStore().Get("token"), token);
    EXPECT_EQ(platform.GetSecureStore().Get("uuid"), uuid);
    EXPECT_FALSE(platform.GetSettings().HasKey("token"));
    ExpectNowhere(token);
    ExpectNowhere(sim::WebApi::kDemoPassword);

    EXPECT_TRUE(sim.requests("auth/is_auth").isEmpty());
    EXPECT_EQ(sim.requests("server/status").size(), 1);

    // A relaunch: nothing in memory; the new app's start checks the status again and then
    // opens the session from the stored pair, once.
    h.RestartApp();
    ASSERT_EQ(LoginManager::instance->loggedInUserInfo, nullptr);
    const auto storedToken = platform.GetSecureStore().Get("token");
    const auto storedUuid = platform.GetSecureStore().Get("uuid");
    ASSERT_TRUE(storedToken && storedUuid);
    EXPECT_EQ(Await(nullptr), std::vector<std::string>{"ok: Logged in !"});
    ASSERT_TRUE(LoginManager::instance->loggedInUserInfo);
    EXPECT_EQ(LoginManager::instance->loggedInUserInfo->uuid, uuid);
    EXPECT_EQ(sim.requests("server/status").size(), 2);
    ASSERT_EQ(sim.requests("auth/is_auth").size(), 1);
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
