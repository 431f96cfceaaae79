// Pictures of the profile page and the details form as the rider sees them with the
// simulator's account, painted by the Qt renderer.
#include <gtest/gtest.h>

#include <QJsonObject>

#include <filesystem>
#include <string>

#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/Cat3Manager.h"
#include "e2e/E2eHarness.h"
#include "link/ScreenManager.h"
#include "platform/ui/Text.h"
#include "sim/Simulator.h"
#include "sim/WebApi.h"

namespace nolvi::e2e {
namespace {

Cat3Manager& Account() {
    return *PageManager::instance->cat3Manager.Get();
}

void Keep(const std::filesystem::path& picture) {
    const std::filesystem::path dir = NOLVI_PROFILE_SNAPSHOT_DIR;
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(picture, dir / picture.filename(),
                               std::filesystem::copy_options::overwrite_existing);
}

TEST(ProfileSnapshotE2eTest, ProfileAndDetailsWithTheDemoAccount) {
    E2eHarness::Options options;
    options.configure = [](sim::Simulator& sim, QtPlatform&) {
        sim.web().addRoute("user/other", [](const sim::WebApi::Request&) {
            return sim::WebApi::success(
                QJsonObject{{"distance", 1234567}, {"climbed", 8910}, {"activities", 64}});
        });
    };
    E2eHarness h(options);
    h.LogIn();
    // The Screen App reports and the phone pairs before the account pages are visited.
    ASSERT_TRUE(
        h.RunUntil([] { return ScreenManager::instance->connectedScreenApp != nullptr; }, 15));
    ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    PageManager::instance->sidePanel->OpenAccount();
    ASSERT_TRUE(h.RunUntil([] {
        return AtRest("3-0") && Account().page0_totalRideLabel->text == "64" &&
               !Account().countriesToShow.empty();
    }));
    h.RunFor(0.3);
    Keep(h.Snapshot("profile-3-0"));
    PageManager::instance->JumpToPage("3", "1");
    ASSERT_TRUE(h.RunUntil([] { return AtRest("3-1"); })) << PageKey();
    h.RunFor(0.3);
    EXPECT_EQ(Account().detail_countryTxt->text, "France");
    Keep(h.Snapshot("profile-3-1"));
}

}  // namespace
}  // namespace nolvi::e2e
