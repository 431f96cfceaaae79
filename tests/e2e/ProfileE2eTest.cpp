// The profile page and the details form against the simulator over real HTTP: the totals the
// server counts, a weight picked on the profile and a details save, both still there after a
// relaunch of the app on the same stores.
#include <gtest/gtest.h>

#include <QJsonObject>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "e2e/E2eHarness.h"
#include "link/ScreenManager.h"
#include "platform/qt/QtPickers.h"
#include "platform/qt/QtPlatform.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "sim/Simulator.h"
#include "sim/WebApi.h"
#include "walk/ProfileFlows.h"

namespace nolvi::e2e {
namespace {

Cat3Manager& Account() {
    return *PageManager::instance->cat3Manager.Get();
}

E2eHarness::Options WithTotals() {
    E2eHarness::Options options;
    options.configure = [](sim::Simulator& sim, QtPlatform&) {
        sim.web().addRoute("user/other", [](const sim::WebApi::Request&) {
            return sim::WebApi::success(
                QJsonObject{{"distance", 1234567}, {"climbed", 8910}, {"activities", 64}});
        });
    };
    return options;
}

TEST(ProfileE2eTest, TotalsThenAWeightPickAndADetailsSaveSurviveARelaunch) {
    E2eHarness h(WithTotals());
    h.LogIn();
    // The Screen App reports and the phone pairs before the account pages are visited.
    ASSERT_TRUE(
        h.RunUntil([] { return ScreenManager::instance->connectedScreenApp != nullptr; }, 15));
    ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    PageManager::instance->sidePanel->OpenAccount();
    ASSERT_TRUE(h.RunUntil([] {
        return AtRest("3-0") && Account().page0_totalRideLabel->text == "64";
    })) << PageKey();
    EXPECT_EQ(Account().page0_totalRiddenLabel->text, "1234.6 km");
    EXPECT_EQ(Account().page0_totalClimbedLabel->text, "8910 m");
    h.RunFor(1.0);  // the side panel's slide out
    const std::string uuid = LoginManager::instance->loggedInUserInfo->uuid;
    EXPECT_EQ(Account().rider_id->text, "RIDER ID: " + uuid);
    ASSERT_EQ(Account().countriesToShow.size(), 18u) << "20 countries, 2 hidden";

    // The weight, picked on the profile, is saved at once.
    QtPickers& pickers = h.Platform().GetPickers();
    pickers.QueueAnswer({.index = 81 - 30});
    ASSERT_TRUE(Tap(h.GetApp().Root().Find("MobileAPP/Pages/3-0/Weight/WeightButton")));
    const auto stored = [&](const char* key) {
        return h.Sim().web().userByUuid(QString::fromStdString(uuid)).value().value(key);
    };
    ASSERT_TRUE(h.RunUntil([&] { return stored("user_weight").toDouble() == 81; }));
    EXPECT_EQ(Account().page0_weightLabel->text, "81 kg");

    // The details form: a name typed, a country and a birthday picked, saved.
    ASSERT_TRUE(Tap(h.GetApp().Root().Find("MobileAPP/Pages/3-0/DetailsButton")));
    ASSERT_TRUE(h.RunUntil([] { return AtRest("3-1"); })) << PageKey();
    Account().detail_fname->SetText("Zoe");
    const auto& names = Account().countriesNamesToShow;
    const int germany =
        static_cast<int>(std::find(names.begin(), names.end(), "Germany") - names.begin());
    pickers.QueueAnswer({.index = germany});
    ASSERT_TRUE(Tap(h.GetApp().Root().Find("MobileAPP/Pages/3-1/Country")));
    pickers.QueueAnswer({.date = {1990, 3, 5}});
    ASSERT_TRUE(Tap(h.GetApp().Root().Find("MobileAPP/Pages/3-1/Birthday")));
    ASSERT_TRUE(h.RunUntil([] { return Account().detail_bdayTxt->text == "1990-03-05"; }));
    EXPECT_EQ(Account().detail_countryTxt->text, "Germany");
    ASSERT_TRUE(Tap(h.GetApp().Root().Find("MobileAPP/Pages/3-1/SaveButton")));
    ASSERT_TRUE(h.RunUntil([&] { return h.Logs().Contains("update personnal success!"); }));
    ASSERT_TRUE(h.RunUntil([] { return AtRest("3-0"); }));
    const auto post = h.Sim().lastRequest("user");
    ASSERT_TRUE(post.has_value());
    EXPECT_EQ(post->field("birthday"), "1990-3-5");
    EXPECT_EQ(post->field("weight"), "81");
    EXPECT_EQ(stored("fname").toString(), "Zoe");
    EXPECT_EQ(stored("birthday").toString(), "1990-03-05");

    // A relaunch on the same stores reads all of it back from the server.
    h.RestartApp();
    ASSERT_TRUE(h.RunUntil([] { return LoginManager::instance->isLoggedIn && AtRest("2-0"); }));
    const auto& user = *LoginManager::instance->loggedInUserInfo;
    EXPECT_EQ(user.fname, "Zoe");
    EXPECT_EQ(user.userWeight, 81.0f);
    ASSERT_TRUE(user.country);
    EXPECT_EQ(user.country->code1, "de");
    PageManager::instance->sidePanel->OpenAccount();
    ASSERT_TRUE(
        h.RunUntil([] { return AtRest("3-0") && Account().page0_totalRideLabel->text == "64"; }));
    EXPECT_EQ(Account().page0_weightLabel->text, "81 kg");
    EXPECT_EQ(Account().detail_bdayTxt->text, "1990-03-05");
    EXPECT_EQ(Account().detail_countryTxt->text, "Germany");
    EXPECT_EQ(Account().detail_fname->GetText(), "Zoe");
}

// The demo's and the walk's visit: from the side panel's header, a scripted weight pick and the
// details form saved as it is.
TEST(ProfileE2eTest, TheWalksVisitPicksAWeightAndSavesTheDetails) {
    E2eHarness h(WithTotals());
    h.LogIn();
    ASSERT_TRUE(
        h.RunUntil([] { return ScreenManager::instance->connectedScreenApp != nullptr; }, 15));
    ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    std::optional<std::string> error;
    std::vector<std::string> steps;
    // The pick is told once the session holds the saved weight.
    float weightWhenTold = 0;
    // When each step is told, and the page the details are read on.
    std::vector<std::chrono::steady_clock::time_point> told;
    std::string detailsPage;
    walk::ProfileVisit visit([&](const std::string& e) { error = e; },
                             [&](const std::string& s) {
                                 steps.push_back(s);
                                 told.push_back(std::chrono::steady_clock::now());
                                 if (s.starts_with("details: demo")) detailsPage = PageKey();
                                 if (s == "profile: picked 74 kg, saved")
                                     weightWhenTold =
                                         LoginManager::instance->loggedInUserInfo->userWeight;
                             },
                             0.2);
    // A frame before the start does nothing.
    visit.Frame();
    ASSERT_FALSE(error.has_value());
    visit.Start();
    ASSERT_TRUE(h.RunUntil(
        [&] {
            visit.Frame();
            return error.has_value();
        },
        25));
    EXPECT_EQ(*error, "");
    const std::string uuid = LoginManager::instance->loggedInUserInfo->uuid;
    const std::vector<std::string> said = {"profile: opened from the side panel's header",
                                           "profile: RIDER ID: " + uuid + ", 73 kg, rides 64",
                                           "profile: picked 74 kg, saved",
                                           "details: demo@nolvi.test, France, born 1990-04-12",
                                           "details: pressed SAVE",
                                           "details: saved, back on the profile"};
    EXPECT_EQ(steps, said);
    EXPECT_EQ(weightWhenTold, 74.0f);
    EXPECT_EQ(detailsPage, "3-1");
    // The profile is held in view before the weight is picked.
    ASSERT_EQ(told.size(), said.size());
    EXPECT_GE(told[2] - told[1], std::chrono::milliseconds(200));
    EXPECT_EQ(PageKey(), "3-0");
    const auto user = h.Sim().web().userByUuid(QString::fromStdString(uuid)).value();
    EXPECT_EQ(user.value("user_weight").toDouble(), 74);
    const auto post = h.Sim().lastRequest("user");
    ASSERT_TRUE(post.has_value());
    EXPECT_EQ(post->field("email"), "demo@nolvi.test");
    EXPECT_EQ(post->field("country_code"), "fr");
    EXPECT_EQ(post->field("birthday"), "1990-4-12");
}

// A details save the server refuses keeps the visit on the form until its time is up, and the
// visit says so, once.
TEST(ProfileE2eTest, TheVisitFailsWhenTheDetailsAreNotSaved) {
    E2eHarness h(WithTotals());
    h.LogIn();
    ASSERT_TRUE(
        h.RunUntil([] { return ScreenManager::instance->connectedScreenApp != nullptr; }, 15));
    ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    // Started elsewhere, the visit goes home first.
    PageManager::instance->JumpToPage("6", "0");
    ASSERT_TRUE(h.RunUntil([] { return AtRest("6-0"); })) << PageKey();
    std::vector<std::string> errors;
    std::vector<std::string> steps;
    walk::ProfileVisit visit([&](const std::string& e) { errors.push_back(e); },
                             [&](const std::string& s) { steps.push_back(s); }, 0.5);
    visit.Start();
    bool refusing = false;
    ASSERT_TRUE(h.RunUntil(
        [&] {
            visit.Frame();
            if (!refusing && !steps.empty() && steps.back() == "profile: picked 74 kg, saved") {
                h.Sim().web().setUserUpdateError(400, -1);
                refusing = true;
            }
            return !errors.empty();
        },
        30));
    h.RunFor(0.5);
    visit.Frame();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "the details were not saved");
    EXPECT_EQ(PageKey(), "3-1");
    EXPECT_EQ(steps.back(), "details: pressed SAVE");
}

// Without pickers the weight cannot be picked: the visit says so at once rather than at its
// time limit.
TEST(ProfileE2eTest, TheVisitFailsAtOnceWithoutPickers) {
    E2eHarness h(WithTotals());
    h.LogIn();
    ASSERT_TRUE(
        h.RunUntil([] { return ScreenManager::instance->connectedScreenApp != nullptr; }, 15));
    ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    h.GetApp().GetPlatform().pickers.reset();
    std::vector<std::string> errors;
    walk::ProfileVisit visit([&](const std::string& e) { errors.push_back(e); }, nullptr, 0);
    visit.Start();
    ASSERT_TRUE(h.RunUntil(
        [&] {
            visit.Frame();
            return !errors.empty();
        },
        15));
    EXPECT_EQ(errors, std::vector<std::string>{"no pickers"});
    EXPECT_EQ(PageKey(), "3-0");
}

}  // namespace
}  // namespace nolvi::e2e
