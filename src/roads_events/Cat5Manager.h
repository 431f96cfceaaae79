#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/PageTable.h"
#include "backend/APIManager.h"
#include "backend/RoadNode.h"
#include "backend/WebNodes.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"
#include "platform/Routine.h"
#include "roads_events/StartRideInfo.h"

namespace nolvi {

class Button;
class ElevationRenderer;
class Image;
class LocationMenuItem;
class MenuButton;
class Pager;
class ScrollRect;
class SnapPageDots;
class Text;
class WebImage;
namespace OptimizedScrollViews::Roads {
class RoadsScroll;
}

// The roads pages (category "5").
class Cat5Manager : public Component {
public:
    using RoadPtr = std::shared_ptr<APIDef::RoadInfo>;

    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    // The id of the workout the roads page holds to resume; "" when none.
    std::string resumeWorkoutId;
    // Where the current ride would be taken up again: the road server's uuid ("" for none),
    // the user's section and direction on it.
    std::string resumeRoadUUID;
    int resumeSection = 0;
    bool resumeDirection = false;
    // True while the start panel is pulled up.
    bool panelIsUp = false;

    // The node loader through which the roads, events and riding pages ask for node files.
    Ref<WebNodes> webNodes;

    // The road servers running now, as the last "roads/started" reply listed them.
    std::vector<RoadPtr> startedRoads;
    // False until the first "roads/started" reply arrived.
    bool roadsLoaded = false;

    // Node lists by node-file URL, filled by the node loader's parse threads. Shared so that a
    // parse that ends after this page is gone still has somewhere to put its list.
    const std::shared_ptr<NodesDic> nodesDic = std::make_shared<NodesDic>();
    // The node list of url in the roads page's cache; nullptr when not there (or no page).
    static RoadNodeList CachedNodes(const std::string& url);

    // --- The page's scene parts ---------------------------------------------------------------
    Ref<WebImage> bgImage;
    Ref<Text> nameLabel, infoLabel;
    Ref<Image> flag;
    Ref<Text> selectedRoadInfo_lenghtLabel, selectedRoadInfo_elevationLabel,
        selectedRoadInfo_gradeLabel, selectedRoadInfo_ridersLabel;
    Ref<ScrollRect> infoScrollView;
    Ref<Pager> elevSnap;
    Ref<ElevationRenderer> elev, elev2, elev3;
    // The carousel of the started roads, one card each.
    Ref<OptimizedScrollViews::Roads::RoadsScroll> OR_HorizontalScrollView;
    std::vector<std::shared_ptr<APIDef::SegmentData>> segmentsList;
    NodeRef panel;
    NodeRef _locationPanelBlock;
    NodeRef locationPanel;
    NodeRef locationMenuItemPrefab;
    Ref<Button> startButton;
    Ref<Image> startButtonFill;  // painted in the disabled style while the button waits
    Ref<Text> startbuttonLabel1, startbuttonLabel2;
    NodeRef bannerSpinner;  // shown while the start points load
    Ref<SnapPageDots> roadPageMarker, sectionsPageMarker;
    Ref<MenuButton> locationMenuButton, riderMenuButton, segmentMenuButton, detailButton;
    NodeRef detailArea, ridersArea, riderSpinner;
    std::vector<NodeRef> riderObjects;
    std::vector<Ref<Text>> ridersName;
    std::vector<Ref<Image>> ridersFlag;

    // --- State ---------------------------------------------------------------------------------
    int seletedIndex = 0;
    int currentSelectedRoad = 0;
    std::string currentRoadInfoUrl;
    int startSection = 0;
    bool startDirectionReversed = false;
    int lastOpenedPanel = -1;  // -1 none, 0 landmarks, 1 riders, 2 segments
    int currentElevPage = 0;
    std::shared_ptr<StartRideInfo> selectedStartRideInfo;
    std::vector<Ref<LocationMenuItem>> locationMenuItemList;
    RoutineHandle getRidersCoroutine;

    // Logged in: fetches the started roads (and shows the asked or first one when andDisplay).
    void GetRoads(bool andDisplay);
    void OpenCat();
    void OpenCatAndShowRoad(const std::string& roadID);
    void DisplayRoads(const std::string& roadId);
    void ChangePage(int page);
    // The node file of a road; the Orvane pages use the same.
    static std::string getNodesUrl(const APIDef::RoadInfo& info);

    void ShowDetails();
    void ShowRiders();
    void getLandmarks();
    void getRiders();
    void getSegments();
    void stopGettingRiders();
    void resetLocationMenuItems();

    void SetStartButton(LocationMenuItem* menuItem);
    void checkSelectedStartInfo(LocationMenuItem* obj);
    void DisableStartButton();
    void LimitStartButton();

    void DisplayLocationPanel(bool forceClosePanel);
    void DisplayRiderPanel();
    void DisplaySegmentPanel();
    void OnSelectElevation(int page);
    void TogglePanelUP();
    void TogglePanelDown();
    // A swipe on the page; y is positive upwards.
    void MapSwipe(Vec2 direction);
    void UpdateRidersCount(int users);

    // --- Starting a ride ------------------------------------------------------------------------
    enum class StartCheck { ok, noScreenApp, busy };
    // Check 1: a connected Screen App with a status at most 15 s old.
    static bool ScreenAppReady();
    // Check 2: not riding, and the Screen App on its menu.
    static bool ScreenAppIdle();
    static StartCheck CheckStartRide();
    static void ShowNoScreenAppPopup();
    static void ShowBusyPopup();
    // Sends the start, marks the riding page as waiting and opens it.
    static void SendStartAndOpenRiding(const std::string& roadUUID, int section, bool reversed,
                                       const std::string& rideWith, bool spectate,
                                       const std::string& workoutId);
    // Where "More info ..." leads; a setting.
    static const std::string kGettingStartedUrlKey;
    static const std::string kDefaultGettingStartedUrl;

    void StartRoad(const RoadPtr& roadToStart);
    void OnStartRideButtonClick();

    bool IsWorkoutEnabled() const { return !resumeWorkoutId.empty(); }
    // Starts the current ride again on the Screen App at the user's last section and direction.
    void ResumeRide();

    // A decimal count or section from a peer; anything else is logged and taken as 0.
    static int ParseNumber(std::string_view text, std::string_view what);
    // A text of the server put into a "_"-joined parameter: its "_" removed; names also in
    // upper case, codes and ids as they are.
    static std::string FlyoverText(std::string_view text, bool upperCase = true);

protected:
    void Start() override;

private:
    void DisplayListPanel(int list);
    RoadPtr RoadAt(int index) const;
    bool IsCurrentPage() const;
    bool StillShowing(const std::string& uuid, int list) const;
    void RunDisplay(std::string roadId);
    Routine DisplaySequence(std::string roadId);
    Routine RidersPoll();
    void RequestRiders();
    template <class Record>
    LocationMenuItem* AddRow(int number, std::shared_ptr<Record> record,
                             std::shared_ptr<StartRideInfo> start, bool flipped);
    // Every elevation view shows the road; the segments' view gets its segments with their list.
    void ShowRoadOnViews(const APIDef::RoadInfo& road);
    // The rows just built get their numbered markers once the views are drawn.
    void PlaceRowMarkers();
    void MovePanel(bool up);
    void SetStartButtonState(bool interactable, const std::string& line1, const std::string& line2);
    // Takes taps or not, and looks it: the main action's style, or the disabled one.
    void SetStartInteractable(bool interactable);
    static void GoToRoadsTab();
    // The carousel shows the started roads, one card each, at the road shown.
    void FillRoadsCarousel();
    // The carousel moves to the road shown, without reporting it back.
    void FollowRoadInCarousel(int page);

    // The fetch in flight; a newer one replaces it, so an older list never lands last.
    APIManager::CancelSourcePtr roadsCall_;
    // The fetch in flight shows a road when it lands; a replacing fetch keeps that duty.
    bool roadsCallDisplays_ = false;
    // The road asked for before the list was first loaded.
    std::optional<std::string> pendingDisplay_;
    std::optional<Vec2> panelDownPos_;
};

}  // namespace nolvi
