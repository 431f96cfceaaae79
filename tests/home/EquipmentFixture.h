/*
 * Opens the equipment pages for a logged-in rider paired with a Screen App, and answers the
 * product and avatar requests from the fixture's fields. A test fills those fields, opens a page,
 * then reads tiles, labels, image addresses and the messages sent to the Screen App. SetUp must
 * log in before it pairs and dresses the rider, and it ends by clearing the request log and noting
 * how many navigations were already sent. Helpers that open or press let time pass, while those
 * that read leave the clock alone.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/PageManager.h"
#include "backend/WebImage.h"
#include "backend/records/AccountRecords.h"
#include "home/AvatarProductElement.h"
#include "home/Cat4Equipment.h"
#include "home/ProductElement.h"
#include "link/GatewayFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"

namespace nolvi::testing {

using nlohmann::json;

inline constexpr const char* kGearPage = "MobileAPP/Pages/4-0";
inline constexpr const char* kItemsPage = "MobileAPP/Pages/4-1";
inline constexpr const char* kDetailPage = "MobileAPP/Pages/4-2";
inline constexpr const char* kAvatarPage = "MobileAPP/Pages/4-3";
inline constexpr const char* kSnapshots = "https://cdn.test/snap";
inline constexpr const char* kRenders = "https://cdn.test/render";

// Type and asset together choose the picture: type 3 with asset 4 is expected at "/helmet_4.jpg".
// Products built without a date share the default one, so they tie in a sort by date.
inline json GearProduct(int id, const std::string& name, int type, int asset,
                        const std::string& created = "2023-05-01 12:00:00") {
    return {{"id", id},
            {"name", name},
            {"type", type},
            {"details", name + ", light and fast."},
            {"asset_id", asset},
            {"weight", 0.3},
            {"renders_url", kRenders},
            {"snapshots_url", kSnapshots},
            {"created_at", created}};
}

// The id and the asset are separate numbers, and the avatar page recognises the worn avatar by its
// asset.
inline json GearAvatar(int id, int asset, const std::string& name, int gender = 0) {
    return {{"id", id}, {"asset_id", asset}, {"name", name}, {"gender", gender}};
}

// The equipment pages of a logged-in rider with a paired Screen App, over a scripted web API:
// the owned and equipped products, the avatars, the equip and the avatar change.
class EquipmentTest : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        auto& http = h.platform().http();
        // The dashboard the pairing leads to asks for the running roads.
        http.Route("GET", "roads/started", TestHttp::Reply{200, Envelope(200, "[]")});
        http.Route("GET", "user/owned-products",
                   [this](const HttpRequest&) { return Reply(owned).After(ownedDelay); });
        http.Route("GET", "user/equipped-products",
                   [this](const HttpRequest&) { return Reply(equipped); });
        http.Route("GET", "user/avatars",
                   [this](const HttpRequest&) { return Reply(avatars).After(avatarsDelay); });
        // The whole reply is read at each request, so a test can swap in a refusal, a network
        // error or silence after SetUp.
        http.Route("POST", "product/equip", [this](const HttpRequest&) { return equipReply; });
        http.Route("POST", "user/change-avatar",
                   [this](const HttpRequest&) { return changeAvatarReply; });
        ASSERT_NO_FATAL_FAILURE(LogInAndOpen());
        // The pairing takes two messages, the Screen App's status and then its acknowledgement of
        // control_connect. Time passes after each so the app can act on it before the next step.
        Receive(Status("sA"));
        h.Advance(0.05);
        Receive(Ack("control_connect"));
        h.Advance(0.05);
        // Has to follow the login, since it writes into the user record the login provides. Id 3
        // and asset 2 differ on purpose, and gender 1 is why kit pictures in the tests end in
        // "_F".
        Wear(GearAvatar(3, 2, "Sprinter", 1));
        h.platform().http().ClearRequests();
        navsBefore_ = Sent("nav_info").size();
    }

    static TestHttp::Reply Reply(const json& data) {
        return TestHttp::Reply{200, Envelope(200, data.dump())};
    }

    // The rider's avatar as the login handed it out; null: none.
    void Wear(const json& avatar) {
        auto& user = *LoginManager::instance->loggedInUserInfo;
        if (avatar.is_null()) {
            user.avatar.reset();
            return;
        }
        // A new object replaces the old one, so a holder of the previous avatar does not see it
        // change.
        user.avatar = std::make_shared<APIDef::AvatarClass>();
        user.avatar->id = avatar["id"];
        user.avatar->asset_id = avatar["asset_id"];
        user.avatar->name = avatar["name"];
        user.avatar->gender = avatar["gender"];
    }

    Cat4Equipment& equipment() { return *PageManager::instance->cat4Equipment.Get(); }
    std::string CurrentPage() {
        MAPage* p = PageManager::instance->PageStackManagement->CurrentPage();
        return p ? p->Key() : "<none>";
    }
    bool Waiting() { return PageManager::instance->waitScreen.lock()->ActiveSelf(); }
    // Only switches the riding area on or off; no ride is started.
    void Riding(bool on) { PageManager::instance->CatXRiding->ridingArea.lock()->SetActive(on); }

    // A page switch inside the category slides, then blocks input a moment.
    // The side panel's Equipment entry.
    void OpenGear() {
        PageManager::instance->JumpToPage("4", "0");
        h.Advance(0.5);
    }
    // Calls the manager directly, without a tap on a slot. The second that follows covers the page
    // slide and replies delayed by less than that.
    void OpenItems(int type) {
        equipment().ChangeItemPage(type);
        h.Advance(1.0);
    }
    void Press(const std::string& path) {
        h.Press(path);
        h.Advance(1.0);
    }
    void Press(Node* node) {
        h.Press(node);
        h.Advance(1.0);
    }
    // Scrolls the avatar list to tile i and taps it.
    void TapAvatar(std::size_t i) {
        const auto tiles = AvatarTiles();
        ASSERT_LT(i, tiles.size());
        auto* view = h.Find(std::string(kAvatarPage) + "/Avatars")->GetComponent<ScrollRect>();
        // Tile i of n lies at i/(n-1), so three tiles sit at 0, 0.5 and 1. A lone tile takes 0, as
        // the division would be 0/0.
        view->SetHorizontalNormalizedPosition(
            tiles.size() < 2 ? 0.0f : static_cast<float>(i) / static_cast<float>(tiles.size() - 1));
        h.StepFrames(2);
        Press(tiles[i]);
    }

    // The tiles shown on the items page, in grid order.
    std::vector<Node*> Tiles() {
        // A destroyed tile can still be listed among the children, so both checks are needed for a
        // true count.
        std::vector<Node*> out;
        for (const NodePtr& child : h.Find(std::string(kItemsPage) + "/Grid")->Children())
            if (!child->IsDestroyed() && child->ActiveSelf()) out.push_back(child.get());
        return out;
    }
    std::vector<std::string> TileNames() {
        std::vector<std::string> out;
        for (Node* tile : Tiles()) out.push_back(tile->Find("Name")->GetComponent<Text>()->text);
        return out;
    }
    std::string PageLabel() { return h.TextOf(std::string(kItemsPage) + "/Paging/PageLabel"); }
    bool Interactable(const std::string& path) {
        return h.Find(path)->GetComponent<Button>()->interactable;
    }

    // The avatar tiles drawn, in list order.
    std::vector<Node*> AvatarTiles() {
        std::vector<Node*> out;
        for (const NodePtr& child :
             h.Find(std::string(kAvatarPage) + "/Avatars/Content")->Children())
            if (!child->IsDestroyed() && child->ActiveSelf()) out.push_back(child.get());
        return out;
    }

    // The navigations sent to the Screen App, as "command|param".
    std::vector<std::string> Navs() {
        // Starts after the navigations SetUp caused. A missing field reads as empty, so a command
        // without a parameter comes out as "equipment|".
        std::vector<std::string> out;
        const auto sent = Sent("nav_info");
        for (std::size_t i = navsBefore_; i < sent.size(); ++i)
            if (const auto& f = sent[i]; true)
                out.push_back(f["payload"].value("command", "") + "|" +
                              f["payload"].value("param", ""));
        return out;
    }
    // Counts from the start of the fixture, unlike Navs(), so compare it with an earlier count
    // when only new reloads matter.
    int GearReloads() { return static_cast<int>(Sent("refresh_gears").size()); }
    // The address the image was last given, which says nothing about whether a picture has
    // arrived.
    std::string ImageUrl(const Ref<WebImage>& image) { return image.Get()->prevUrl; }

    json owned = json::array();
    json equipped = json::array();
    json avatars = json::array();
    double ownedDelay = 0;
    double avatarsDelay = 0;
    std::size_t navsBefore_ = 0;
    // The status appears twice: in the envelope and again in the data, as the record of the equip
    // itself.
    TestHttp::Reply equipReply{200, Envelope(200, R"({"status":200})")};
    TestHttp::Reply changeAvatarReply{200, Envelope(200, R"({"id":1})")};
};

}  // namespace nolvi::testing
