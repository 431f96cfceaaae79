#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MAPage.h"
#include "app/PageTable.h"
#include "app/Wiring.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/Routine.h"
#include "roads_events/StartRideInfo.h"

namespace nolvi {

class ActivityBrowser;
class ActivitySlotItem;
class Button;
class Image;
class MenuButton;
class Node;
class PScrollView;
class Text;
class WebImage;
namespace OptimizedScrollViews::FriendActivitiesScroll {
class FriendActivitiesScroll;
}

// The dashboard's activity browser with its tabs, filter bars and search form (BrowserScene.cpp).
ActivityBrowser& BuildActivityBrowser(Node& homePage);

// The home pages (category "2"): the dashboard with its banner, community feed, riders entry and
// activity browser; the online riders; another rider's page; the workouts entry.
class Cat2Home : public Component, public Wired {
public:
    using UserActivePtr = std::shared_ptr<APIDef::UserActive>;

    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();

    // Settings keys of the banner's pictures and pages (values are web addresses).
    static constexpr const char* kOnboardingPictureKey[3] = {
        "HomeOnboardingPicture1", "HomeOnboardingPicture2", "HomeOnboardingPicture3"};
    static constexpr const char* kOnboardingPageKey[3] = {
        "HomeOnboardingPage1", "HomeOnboardingPage2", "HomeOnboardingPage3"};
    static constexpr const char* kDefaultPictureKey = "HomeDefaultPicture";
    static constexpr const char* kDefaultPageKey = "HomeDefaultPage";
    static constexpr int kRidersPerPage = 20;
    static constexpr double kFeedRefreshSeconds = 10;
    static constexpr const char* kFeedTask = "continueNewsFeedCo";
    static constexpr const char* kRidersTask = "GetOnlineRidersCO";

    // The setting of key, or its built-in default.
    static std::string Setting(const std::string& key);

    // --- Scene parts ----------------------------------------------------------------------------
    // The riders online, on the dashboard's entry and (ridersCountLabel) on the riders page.
    Ref<Text> activeRiderLabel, ridersCountLabel;
    Ref<Text> pageLabel;
    Ref<WebImage> mainImage;
    Ref<ActivityBrowser> browser;
    Ref<PScrollView> onlineRiderScrollView;
    // The home page 2-0 (the gateway returns here when a link fails) and the riders page 2-1.
    Ref<MAPage> homePage, ridersPage;
    Ref<Image> riderInfoFlag;
    Ref<Text> riderInfoNameLabel, riderInfoKmLabel, riderInfoClimbLabel, riderInfoActivitiesLabel;
    Ref<WebImage> riderInfoRender;
    Ref<Text> joinButtonLabel;
    NodeRef joinButton;
    // The prepared join; none while the rider cannot be joined.
    std::optional<StartRideInfo> joinRideWith;
    Ref<ActivitySlotItem> ActivitySlotItemPrefab;
    Ref<ActivitySlotItem> LatestActivitySlotItem;
    NodeRef ActivitySlotItemsContainer;
    Ref<OptimizedScrollViews::FriendActivitiesScroll::FriendActivitiesScroll>
        friendActivitiesScroll;
    // Shown while the account is not linked to TrainingPeaks (the connected services say).
    NodeRef TPConnectBtn;
    Ref<Button> onlineRidersScrollPageBtnBackard, onlineRidersScrollPageBtnForward;

    // --- State
    // ------------------------------------------------------------------------------------ Where
    // the banner leads; the default banner page until a step sets another.
    std::string onboardLink;
    RoutineHandle getActivitiesCoroutine;
    RoutineHandle getOnlineRiders;
    int currentOnlineRidersPage = 1;
    int currentFilter = 0;  // 0 name, 1 country, 2 road, 3 distance
    std::array<Ref<MenuButton>, 4> filterButtons;
    bool filderDir = false;  // the next sort: true descending
    std::optional<std::vector<UserActivePtr>> riderList;
    // The rider the rider page shows; its replies land only while it does.
    std::string shownRiderUuid;

    // --- Dashboard
    // --------------------------------------------------------------------------------
    void OpenCat();
    void OnMainWImageClick();
    // The banner for the stored opening count v.
    void BannerStep(int v);
    // Forgets the banner picture (a logout): the next opening loads one again.
    void ResetBanner();

    void setupCommunityActivities();
    void getCommunityActivities(bool justLastOne);
    bool isNewActivityValid(const APIDef::CommunityActivity& activity) const;
    void StartFeedRefresh();

    // --- Online riders
    // ----------------------------------------------------------------------------
    void OpenRidersScreen();
    void ShowRiderPage();
    void GetOnlineRidersNumber();
    void DisplayRiderWithFilter(int filter);
    void ShowRiderPageFromList(int p);
    void OnlineRidersScrollPage(bool forward);
    void stopGetOnlineRidersCO();

    // --- Joining and the rider page
    // ---------------------------------------------------------------
    void SetJoinInfo(const std::string& uuid, const std::string& name,
                     const std::string& countrycode, const UserActivePtr& user);
    void JoinRide();
    void ShowRiderPage(const std::string& uuid, const std::string& name,
                       const std::string& countrycode, const UserActivePtr& user);
    void getRiderHistory(const std::string& uuid);
    // The rider picture for the avatar and the equipped products; "" without products.
    static std::string GetRiderImageUrlFroEquipedProducts(
        int assetId, const std::vector<std::shared_ptr<APIDef::Product>>& products);

    // --- Other
    // ------------------------------------------------------------------------------------
    void OpenWorkoutsSkippableMenu();
    void LogEvent(const std::string& eventName);
    void HideSensorPanel();
    static bool IsRunningIos() { return false; }

    void DeclareWiring(WiringCheck& check) const override {
        check.Reference("homePage", homePage);
        check.Reference("ridersPage", ridersPage);
        check.Reference("mainImage", mainImage);
        check.Reference("browser", browser);
        check.Reference("TPConnectBtn", TPConnectBtn);
        check.Reference("activeRiderLabel", activeRiderLabel);
        check.Reference("pageLabel", pageLabel);
        check.Reference("onlineRiderScrollView", onlineRiderScrollView);
        check.Reference("riderInfoRender", riderInfoRender);
        check.Reference("joinButtonLabel", joinButtonLabel);
        check.Reference("ActivitySlotItemPrefab", ActivitySlotItemPrefab);
        check.Reference("ActivitySlotItemsContainer", ActivitySlotItemsContainer);
        check.Reference("friendActivitiesScroll", friendActivitiesScroll);
    }

protected:
    void Awake() override;

private:
    Routine FeedRefresh();
    Routine LoadOnlineRiders();
    bool PageShown(const char* key) const;
    // The last started road whose server is the rider's; nullptr when none.
    std::shared_ptr<APIDef::RoadInfo> RoadOfRider(const APIDef::UserActive& user) const;
    ActivitySlotItem* MakeFeedRow(const std::shared_ptr<APIDef::CommunityActivity>& activity);
    void SelectFilterButton();
};

}  // namespace nolvi
