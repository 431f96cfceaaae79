// The FTP settings and the connected services against the simulator over real HTTP, with a
// browser stand-in that visits the simulator's link pages and hands the focus back.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>
#include <string>

#include "app/App.h"
#include "app/PageManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "e2e/E2eHarness.h"
#include "link/ScreenManager.h"
#include "platform/Pickers.h"
#include "platform/qt/QtDevice.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

const QString kDemo = QString::fromLatin1(sim::WebApi::kDemoEmail);

// Visits loopback pages with a plain GET, the app losing its focus until the page answered.
E2eHarness::Options WithBrowserStandIn(int* visits) {
    E2eHarness::Options options;
    options.configure = [visits](sim::Simulator&, QtPlatform& platform) {
        auto network = std::make_shared<QNetworkAccessManager>();
        QtDevice* device = &platform.GetDevice();
        platform.SetBrowserOpener([network, device, visits](const QUrl& url) {
            if (url.host() != QLatin1String("127.0.0.1")) return false;
            ++*visits;
            device->SetFocused(false);
            QNetworkReply* reply = network->get(QNetworkRequest(url));
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply, device] {
                reply->deleteLater();
                device->SetFocused(true);
            });
            return true;
        });
    };
    return options;
}

class AccountSettingsE2eTest : public ::testing::Test {
protected:
    // Logged in, with the Screen App's first report in (its pairing returns to the home page).
    void LogIn() {
        ASSERT_NO_FATAL_FAILURE(h.LogIn());
        ASSERT_TRUE(h.RunUntil(
            [] {
                const auto* screens = ScreenManager::instance;
                return screens && screens->connectedScreenApp &&
                       screens->connectedScreenApp->latestStatus && AtRest("2-0");
            },
            15));
        h.RunFor(1.0);
    }
    AccountSettingsE2eTest() : h(WithBrowserStandIn(&visits)) {}
    Cat3Manager& account() { return *PageManager::instance->cat3Manager.Get(); }
    static std::string TextOf(const Ref<Text>& t) { return t.Get() ? t.Get()->text : ""; }
    Node* Find(const std::string& path) { return h.GetApp().MobileApp().Find(path); }
    void Open(const char* cat, const char* id, const std::string& key) {
        PageManager::instance->JumpToPage(cat, id);
        ASSERT_TRUE(h.RunUntil([&] { return AtRest(key); }, 5)) << key;
    }

    int visits = 0;
    E2eHarness h;
};

TEST_F(AccountSettingsE2eTest, TrainingPeaksLinkedThroughTheBrowserShowsDisconnectOnReturn) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    // The demo rider: Strava linked, TrainingPeaks not, read at the login.
    ASSERT_TRUE(h.RunUntil([&] {
        return TextOf(account().tpButtonLabel) == "CONNECT" &&
               TextOf(account().stravaButtonLabel) == "DISCONNECT";
    }));
    EXPECT_FALSE(h.Sim().web().serviceLinked(kDemo, "training-peaks"));
    // The FTP settings lead to the services while TrainingPeaks is not linked.
    PageManager::instance->JumpToPage("3", "6");
    ASSERT_TRUE(h.RunUntil([] { return AtRest("3-2"); }, 5)) << PageKey();
    h.Snapshot("connected-services");

    const auto checks = h.Sim().requests("user/has-training-peaks").size();
    ASSERT_TRUE(Tap(Find("Pages/3-2/TPButton")));
    ASSERT_TRUE(h.RunUntil([&] { return TextOf(account().tpButtonLabel) == "DISCONNECT"; }));
    EXPECT_EQ(visits, 1);
    EXPECT_TRUE(h.Sim().web().serviceLinked(kDemo, "training-peaks"));
    EXPECT_GT(h.Sim().requests("user/has-training-peaks").size(), checks) << "asked on return";
    // The link page carried no session.
    const auto page = h.Sim().requests("link/training-peaks");
    ASSERT_EQ(page.size(), 1);
    EXPECT_TRUE(page[0].header("token").isEmpty());
    EXPECT_TRUE(account().tpCoachButton->interactable);
    h.Snapshot("connected-services-linked");

    // Removing Strava calls the simulator's removal address with the session.
    ASSERT_TRUE(Tap(Find("Pages/3-2/StravaButton")));
    ASSERT_TRUE(h.RunUntil([&] { return TextOf(account().stravaButtonLabel) == "CONNECT"; }));
    EXPECT_FALSE(h.Sim().web().serviceLinked(kDemo, "strava"));
    const auto removal = h.Sim().requests("services/strava/remove");
    ASSERT_EQ(removal.size(), 1);
    EXPECT_FALSE(removal[0].header("token").isEmpty());
    EXPECT_EQ(visits, 1);
}

TEST_F(AccountSettingsE2eTest, AnFtpPickedIsSavedOnTheWebApiAndReachesTheScreenApp) {
    ASSERT_NO_FATAL_FAILURE(LogIn());
    ASSERT_EQ(LoginManager::instance->loggedInUserInfo->ftp, 250);
    ASSERT_EQ(LoginManager::instance->loggedInUserInfo->super_user, 1);
    h.Platform().GetSettings().SetInt(Cat3Manager::kFTPSourceKey, 1);
    account().FTP("250");  // as the profile page fills it
    Open("3", "6", "3-6");
    EXPECT_TRUE(Find("Pages/3-6/ServerSelect")->ActiveInHierarchy());
    h.Snapshot("ftp-settings");

    h.GetApp().GetPlatform().pickers->QueueAnswer({.ok = true, .index = 215});  // 265 W
    ASSERT_TRUE(Tap(Find("Pages/3-6/Manual/FTPButton")));
    ASSERT_TRUE(h.RunUntil([] { return LoginManager::instance->loggedInUserInfo->ftp == 265; }));
    const auto posts = h.Sim().requests("user");
    ASSERT_FALSE(posts.isEmpty());
    EXPECT_EQ(posts.back().field("ftp"), "265");
    const auto uuid = QString::fromStdString(LoginManager::instance->loggedInUserInfo->uuid);
    EXPECT_EQ(h.Sim().web().userByUuid(uuid)->value("ftp").toInt(), 265);
    ASSERT_TRUE(h.RunUntil(
        [&] {
            const auto sent = h.Sim().screenApp().lastCommand("change_FTP_val");
            return sent.has_value();
        },
        5));
    EXPECT_EQ(account().FTP(), "265");
    h.Snapshot("ftp-settings-saved");

    // A refused FTP leaves the label on the stored one.
    h.Sim().web().setUserUpdateError(400);
    h.GetApp().GetPlatform().pickers->QueueAnswer({.ok = true, .index = 0});
    ASSERT_TRUE(Tap(Find("Pages/3-6/Manual/FTPButton")));
    ASSERT_TRUE(h.RunUntil([&] { return h.Sim().requests("user").size() == posts.size() + 1; }));
    h.RunFor(0.5);
    EXPECT_EQ(account().FTP(), "265");
    EXPECT_EQ(LoginManager::instance->loggedInUserInfo->ftp, 265);
}

}  // namespace
}  // namespace nolvi::e2e
