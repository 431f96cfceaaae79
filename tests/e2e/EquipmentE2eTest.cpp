// The equipment pages against the simulator over real HTTP: a helmet equipped (a new app
// shows it), the avatar changed, and an equip the server never answers.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <string>

#include "app/App.h"
#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "backend/records/AccountRecords.h"
#include "e2e/E2eHarness.h"
#include "home/AvatarProductElement.h"
#include "home/Cat4Equipment.h"
#include "home/ProductElement.h"
#include "link/ScreenManager.h"
#include "platform/ui/Text.h"
#include "sim/Simulator.h"
#include "sim/WebApi.h"

namespace nolvi::e2e {
namespace {

// Walks the equipment pages as a rider does, from the gear page to a helmet or avatar and back,
// and checks the outcome in the labels, the app's login record and the simulator's account. The
// small helpers look everything up afresh from the current app, so they keep working after
// RestartApp has replaced it. Each test logs in and pairs first, then opens the gear, since the
// later steps tap nodes that exist only once those pages are filled. The restarts show that a
// change outlives the app that made it.
Cat4Equipment& Equipment() {
    return *PageManager::instance->cat4Equipment.Get();
}
Node* Find(const std::string& path) {
    return App::Current()->Root().Find(path);
}
std::string TextOf(const std::string& path) {
    Node* node = Find(path);
    const Text* text = node ? node->GetComponent<Text>() : nullptr;
    return text ? text->text : "<none>";
}
std::string HelmetSlot() {
    return TextOf("MobileAPP/Pages/4-0/Slots/Helmet/Name");
}
bool Waiting() {
    auto screen = PageManager::instance->waitScreen.lock();
    return screen && screen->ActiveSelf();
}
// Asks the simulator's account rather than the app, so a test can tell a change the server took
// from one that was only drawn.
QList<int> EquippedIds(sim::Simulator& sim) {
    QList<int> ids;
    for (const QJsonValue& p : sim.web().equippedOf(sim::WebApi::kDemoEmail))
        ids << p["id"].toInt();
    return ids;
}

// The side panel's Equipment entry, once the gear arrived.
void OpenGear(E2eHarness& h) {
    PageManager::instance->JumpToPage("4", "0");
    // The page can come to rest before the gear has arrived, so the helmet's name is awaited as
    // well.
    ASSERT_TRUE(h.RunUntil([] { return AtRest("4-0") && HelmetSlot() != ""; })) << PageKey();
}

// The helmets' page, once its tiles are drawn.
void OpenHelmets(E2eHarness& h) {
    ASSERT_TRUE(Tap(Find("MobileAPP/Pages/4-0/Slots/Helmet")));
    ASSERT_TRUE(h.RunUntil([] { return AtRest("4-1") && Equipment().elements.size() == 12; }))
        << PageKey();
}

// The demo rider logged in, with the Screen App paired (the pairing leads to the dashboard).
void LogInAndPair(E2eHarness& h) {
    h.LogIn();
    // The harness starts the Screen App already paired by default, so no PIN is entered here; the
    // app only needs time to find it.
    ASSERT_TRUE(
        h.RunUntil([] { return ScreenManager::instance->connectedScreenApp != nullptr; }, 15));
    ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    h.RunFor(0.5);
}

TEST(EquipmentE2eTest, AnEquippedHelmetIsWhatANewAppShows) {
    E2eHarness h;
    ASSERT_NO_FATAL_FAILURE(LogInAndPair(h));
    OpenGear(h);
    EXPECT_EQ(HelmetSlot(), "VENT AERO");
    OpenHelmets(h);
    // With 12 tiles on a page, three pages mean between 25 and 36 helmets.
    EXPECT_EQ(TextOf("MobileAPP/Pages/4-1/Paging/PageLabel"), "1/3");
    ProductElement* first = Equipment().elements.front().Get();
    ASSERT_NE(first, nullptr);
    // Name and id are copied out now, because the tile may not outlast the page changes that
    // follow.
    const std::string name = first->product->name;
    const int id = first->product->id;
    EXPECT_EQ(name, "Helmet 25") << "newest first";
    ASSERT_TRUE(Tap(&first->GetNode()));
    ASSERT_TRUE(h.RunUntil([] { return AtRest("4-2"); })) << PageKey();
    EXPECT_EQ(TextOf("MobileAPP/Pages/4-2/EquipBtn/Label"), "USE THIS HELMET");
    ASSERT_TRUE(Tap(Find("MobileAPP/Pages/4-2/EquipBtn")));
    // All three are awaited together: the page can be back before the reloaded gear has renamed
    // the slot or the wait screen has gone. The slot shows the name in capitals, so "Helmet 25"
    // becomes "HELMET 25".
    ASSERT_TRUE(h.RunUntil([&] {
        return AtRest("4-0") && HelmetSlot() == "HELMET 25" && !Waiting();
    })) << PageKey()
        << " " << HelmetSlot();
    EXPECT_TRUE(EquippedIds(h.Sim()).contains(id));
    EXPECT_TRUE(h.Logs().Contains("Equipped product success"));

    // Only the app is replaced; the simulator runs on with its account, so the new app can get the
    // helmet from there.
    h.RestartApp();
    ASSERT_NO_FATAL_FAILURE(LogInAndPair(h));
    OpenGear(h);
    EXPECT_EQ(HelmetSlot(), "HELMET 25");
}

TEST(EquipmentE2eTest, TheAvatarIsChangedAndKept) {
    E2eHarness h;
    ASSERT_NO_FATAL_FAILURE(LogInAndPair(h));
    OpenGear(h);
    ASSERT_TRUE(Tap(Find("MobileAPP/Pages/4-0/ChangeAvatar")));
    ASSERT_TRUE(h.RunUntil([] { return AtRest("4-3") && !Equipment().avatars.empty(); }))
        << PageKey();
    h.RunFor(0.2);
    Node* content = Find("MobileAPP/Pages/4-3/Avatars/Content");
    ASSERT_NE(content, nullptr);
    ASSERT_FALSE(content->Children().empty());
    Node* tile = content->Children().front().get();
    auto* avatar = tile->GetComponent<AvatarProductElement>();
    ASSERT_TRUE(avatar && avatar->currentAvatar);
    // The id is kept rather than the avatar, since it is compared again after the restart, when
    // this tile and its app are gone.
    const int chosen = avatar->currentAvatar->id;
    ASSERT_TRUE(Tap(tile));
    h.RunFor(0.2);
    ASSERT_TRUE(Tap(Find("MobileAPP/Pages/4-3/SelectBtn")));
    ASSERT_TRUE(h.RunUntil([] { return AtRest("4-0") && !Waiting(); })) << PageKey();
    // This reference belongs to the running app and must not be used past RestartApp; the checks
    // after it go through LoginManager again.
    const auto& worn = LoginManager::instance->loggedInUserInfo->avatar;
    ASSERT_TRUE(worn);
    EXPECT_EQ(worn->id, chosen);

    // The next login hands out the new avatar, and its tile is the worn one.
    h.RestartApp();
    ASSERT_NO_FATAL_FAILURE(LogInAndPair(h));
    ASSERT_TRUE(LoginManager::instance->loggedInUserInfo->avatar);
    EXPECT_EQ(LoginManager::instance->loggedInUserInfo->avatar->id, chosen);
    OpenGear(h);
    Equipment().ChangeAvatarPage();
    ASSERT_TRUE(h.RunUntil([] { return AtRest("4-3") && !Equipment().avatars.empty(); }));
    h.RunFor(0.2);
    tile = Find("MobileAPP/Pages/4-3/Avatars/Content")->Children().front().get();
    EXPECT_EQ(tile->Find("Card/Equipped")->GetComponent<Text>()->text, "Currently Equipped");
}

// The server takes the equip and never answers: the time-out ends the wait and the gear is
// reloaded all the same.
TEST(EquipmentE2eTest, AnEquipNeverAnsweredEndsTheWaitAndRefreshes) {
    E2eHarness::Options options;
    options.configure = [](sim::Simulator& sim, QtPlatform&) {
        // Set while the harness is being built, so the fault is in place before the app sends its
        // first request.
        sim.web().setFault("product/equip", sim::Fault(sim::Fault::Never));
    };
    E2eHarness h(options);
    ASSERT_NO_FATAL_FAILURE(LogInAndPair(h));
    OpenGear(h);
    OpenHelmets(h);
    ASSERT_TRUE(Tap(&Equipment().elements.front().Get()->GetNode()));
    ASSERT_TRUE(h.RunUntil([] { return AtRest("4-2"); })) << PageKey();
    ASSERT_TRUE(Tap(Find("MobileAPP/Pages/4-2/EquipBtn")));
    h.RunFor(1.0);
    // A second after the tap the wait screen must still be up, which shows that the equip is
    // really pending and has not failed at once.
    EXPECT_TRUE(Waiting());
    // Given 15 seconds instead of the usual 10, to leave room for the app's own time-out and the
    // reload after it.
    ASSERT_TRUE(h.RunUntil([] { return AtRest("4-0") && !Waiting(); }, 15)) << PageKey();
    EXPECT_TRUE(h.Logs().Contains("Equipped product error: "));
    // The slot still names the helmet worn at the start, so the one that was tapped is not shown
    // as equipped without an answer.
    EXPECT_EQ(HelmetSlot(), "VENT AERO");
}

}  // namespace
}  // namespace nolvi::e2e
