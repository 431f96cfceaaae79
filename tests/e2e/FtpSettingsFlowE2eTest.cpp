// The demo's and the walk's visit of the FTP settings on its own, against the simulator over real
// HTTP, with the demo's loopback browser visiting the simulator's link page.
#include <gtest/gtest.h>

#include <QUrl>

#include <optional>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "e2e/E2eHarness.h"
#include "link/ScreenManager.h"
#include "platform/qt/QtDevice.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtSettings.h"
#include "sim/Simulator.h"
#include "walk/SettingsFlows.h"

namespace nolvi::e2e {
namespace {

const QString kDemo = QString::fromLatin1(sim::WebApi::kDemoEmail);

E2eHarness::Options WithLoopbackBrowser(int ftpSource) {
    return {.configure = [ftpSource](sim::Simulator&, QtPlatform& platform) {
        platform.SetBrowserOpener(walk::LoopbackBrowser(platform.GetDevice()));
        platform.GetSettings().SetInt(Cat3Manager::kFTPSourceKey, ftpSource);
    }};
}

// Logged in, with the Screen App's first report in (its pairing returns to the home page).
void LogIn(E2eHarness& h) {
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

struct Visit {
    std::vector<std::string> errors;
    std::vector<std::string> steps;
};

// Runs the visit until it reports (or the time is up), then a little longer to see it reports
// once.
void RunVisit(E2eHarness& h, walk::FtpSettings& flow, Visit& visit, double seconds = 25) {
    // A frame before the start does nothing.
    flow.Frame();
    ASSERT_TRUE(visit.errors.empty());
    flow.Start();
    ASSERT_TRUE(h.RunUntil(
        [&] {
            flow.Frame();
            return !visit.errors.empty();
        },
        seconds));
    for (int i = 0; i < 30; ++i) {
        h.RunFor(0.02);
        flow.Frame();
    }
}

// A rider on the automatic source without a TrainingPeaks link, as the demo's is.
TEST(FtpSettingsFlowE2eTest, LinksTrainingPeaksPicksTheFtpAndEndsAtHome) {
    E2eHarness h(WithLoopbackBrowser(0));
    ASSERT_NO_FATAL_FAILURE(LogIn(h));
    ASSERT_EQ(LoginManager::instance->loggedInUserInfo->ftp, 250);
    ASSERT_FALSE(h.Sim().web().serviceLinked(kDemo, "training-peaks"));
    Visit visit;
    // Each step is told once what it says holds.
    bool linkedWhenTold = false;
    int ftpWhenTold = 0;
    std::string pageWhenManual;
    walk::FtpSettings flow([&](const std::string& e) { visit.errors.push_back(e); },
                           [&](const std::string& s) {
                               visit.steps.push_back(s);
                               if (s.starts_with("connected services: back"))
                                   linkedWhenTold =
                                       h.Sim().web().serviceLinked(kDemo, "training-peaks");
                               if (s == "FTP settings: the manual source chosen")
                                   pageWhenManual = PageKey();
                               if (s.ends_with("W saved"))
                                   ftpWhenTold = LoginManager::instance->loggedInUserInfo->ftp;
                           },
                           0.3);
    ASSERT_NO_FATAL_FAILURE(RunVisit(h, flow, visit));
    ASSERT_EQ(visit.errors, std::vector<std::string>{""});
    const std::vector<std::string> said = {
        "FTP settings: TrainingPeaks is not linked, so they lead to the connected services "
        "(Strava DISCONNECT, TrainingPeaks CONNECT)",
        "connected services: pressed CONNECT for TrainingPeaks",
        "connected services: back from the browser, TrainingPeaks DISCONNECT",
        "FTP settings: the manual source chosen", "FTP settings: 262 W saved"};
    EXPECT_EQ(visit.steps, said);
    EXPECT_TRUE(linkedWhenTold);
    EXPECT_EQ(ftpWhenTold, walk::FtpSettings::kFtp);
    EXPECT_EQ(pageWhenManual, "3-6");
    EXPECT_EQ(PageKey(), "2-0");

    // The browser visited the link page once, without the session, and handed the focus back.
    const auto page = h.Sim().requests("link/training-peaks");
    ASSERT_EQ(page.size(), 1);
    EXPECT_TRUE(page[0].header("token").isEmpty());
    EXPECT_TRUE(h.Platform().GetDevice().HasFocus());
    EXPECT_EQ(h.Logs().Count("Demo browser: visiting http://127.0.0.1"), 1);
    EXPECT_EQ(h.Logs().Count("Demo browser: the page answered HTTP 200"), 1);
    EXPECT_TRUE(h.Sim().web().serviceLinked(kDemo, "training-peaks"));

    // The manual source is stored and the picked FTP reached the server and the Screen App.
    EXPECT_EQ(h.Platform().GetSettings().GetInt(Cat3Manager::kFTPSourceKey, 0), 1);
    const auto post = h.Sim().lastRequest("user");
    ASSERT_TRUE(post.has_value());
    EXPECT_EQ(post->field("ftp"), "262");
    const auto uuid = QString::fromStdString(LoginManager::instance->loggedInUserInfo->uuid);
    EXPECT_EQ(h.Sim().web().userByUuid(uuid)->value("ftp").toInt(), 262);
    EXPECT_TRUE(h.RunUntil(
        [&] { return h.Sim().screenApp().lastCommand("change_FTP_val").has_value(); }, 5));
}

// A refused FTP keeps the visit on the FTP settings until its time is up; it says so once.
TEST(FtpSettingsFlowFailureE2eTest, AnFtpTheServerRefusesFailsTheVisitOnce) {
    E2eHarness h(WithLoopbackBrowser(0));
    ASSERT_NO_FATAL_FAILURE(LogIn(h));
    h.Sim().web().setUserUpdateError(400, -1);
    Visit visit;
    walk::FtpSettings flow([&](const std::string& e) { visit.errors.push_back(e); },
                           [&](const std::string& s) { visit.steps.push_back(s); }, 0);
    ASSERT_NO_FATAL_FAILURE(RunVisit(h, flow, visit, 30));
    ASSERT_EQ(visit.errors, std::vector<std::string>{"the FTP was not saved"});
    EXPECT_EQ(visit.steps.back(), "FTP settings: the manual source chosen");
    EXPECT_EQ(PageKey(), "3-6");
    EXPECT_EQ(LoginManager::instance->loggedInUserInfo->ftp, 250);
}

// The demo's browser opens plain HTTP on loopback only; anything else is logged and refused,
// the app keeping its focus.
TEST(FtpSettingsFlowFailureE2eTest, TheLoopbackBrowserRefusesOtherAddresses) {
    E2eHarness h;
    QtDevice& device = h.Platform().GetDevice();
    const auto browse = walk::LoopbackBrowser(device);
    for (const char* url :
         {"https://127.0.0.1/link?token=x", "http://example.com/link?token=x", "ftp://10.0.0.1/"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(browse(QUrl(QString::fromLatin1(url))));
        EXPECT_TRUE(device.HasFocus());
    }
    EXPECT_EQ(h.Logs().Count("Demo browser: only loopback pages are visited; not "), 3);
    EXPECT_EQ(h.Logs().Count("not http://example.com/link"), 1);
    EXPECT_FALSE(h.Logs().Contains("token=x"));
    EXPECT_FALSE(h.Logs().Contains("Demo browser: visiting"));
}

}  // namespace
}  // namespace nolvi::e2e
