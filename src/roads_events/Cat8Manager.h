#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/PageTable.h"
#include "backend/RoadNode.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/Routine.h"

namespace nolvi {

struct EventInfo;
class Button;
class ElevationRenderer;
class Image;
class InputField;
class MAPage;
class MenuButton;
class SnapPageDots;
class Text;
class WebImage;
class WebNodes;
namespace OptimizedScrollViews::ActivityBrowser {
class ActivityScroll;
}
namespace OptimizedScrollViews::Roads {
class RoadsScroll;
}

// The user-made Orvane roads pages (category "8"): the library 8-0, the edit page 8-1 and a
// road's detail page 8-2; sharing, importing, deleting, scheduling and the quick ride.
class Cat8Manager : public Component {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();

    // --- Library, detail and edit (Cat8Library.cpp, Cat8Scene.cpp) ---------------------------
    // The library rows in their shown order; empty until the first load.
    std::vector<std::shared_ptr<EventInfo>> events;
    // The road of the detail page, and the same road as a general road record.
    std::shared_ptr<APIDef::OrvaneRoadInfo> currentM;
    std::shared_ptr<APIDef::RoadInfo> currentOR;
    // The road put into the edit page.
    std::shared_ptr<APIDef::OrvaneRoadInfo> currentSelectedOR;
    // Direction of the next sort by that key: true ascending.
    bool dirCreated = false, dirLength = false, dirElevation = false;
    int currentFilter = 0;  // 0 created, 1 length, 2 elevation
    // Position of the edit form's country in the countries to show; -1 for none.
    int selectedCountryNr = -1;
    std::vector<std::shared_ptr<APIDef::CountriesData>> dropDownCountries;
    // Not filled: the node files load through the roads page's cache.
    std::shared_ptr<NodesDic> nodesDic;

    Ref<MAPage> OrvaneRoadsPage, OrvaneRoadsEditPage, detailPage;
    NodeRef orDetailTab, orEditTab;
    std::vector<Ref<MenuButton>> detailButtons;
    NodeRef editTabButton;
    Ref<OptimizedScrollViews::ActivityBrowser::ActivityScroll> eventsScroll;
    std::vector<Ref<MenuButton>> filterButtons;  // created, length, elevation
    NodeRef DefaultMessageContainer;
    Ref<MenuButton> OR_LibraryBtn, OR_UploadBtn;
    NodeRef OR_LibraryContainer, OR_UploadContainer;
    Ref<InputField> importORInputField;
    Ref<Button> importORBtn;
    Ref<Text> OR_CustomMailAdressTxt;
    Ref<InputField> OR_name, OR_banner_link, OR_description;
    Ref<Text> OR_countryTxt;
    Ref<Image> OR_countryFlagImg;
    Ref<Text> OR_name_error, OR_description_error, OR_country_error;
    Ref<Text> nameLabel, infoLabel, selectedRoadInfo_lenghtLabel, selectedRoadInfo_elevationLabel,
        selectedRoadInfo_gradeLabel;
    Ref<Image> flag;
    Ref<WebImage> bgImage;
    Ref<ElevationRenderer> elev, OR_ElevationMap;
    Ref<WebNodes> webNodes;

    void OpenOrvaneRoads();
    void SelectLibrarySection();
    void SelectUploadSection();
    void getAllOrvaneRoads();
    void SortLibraryByCreated();
    void SortLibraryByLength();
    void SortLibraryByElevation();
    void ShowDetailOR(std::shared_ptr<APIDef::OrvaneRoadInfo> info);
    void OpenDetailTab();
    void OpenEditTab();
    void EditCurrentOrvaneRoad();
    void CreateCurrentOrvaneRoad(std::shared_ptr<APIDef::OrvaneRoadInfo> road);
    void ClickCountriesDropdown();
    void GenerateOrvaneRoad();
    void ClearErrors();
    void ShareCurrentOrvaneRoad();
    void ImportOrvaneRoad(const std::string& code);
    void DeleteCurrentOrvaneRoad();
    Routine deleteOrvaneRoad();
    // The running deletion, if any.
    RoutineHandle deleteCoroutine;
    std::string getNodesUrl(const APIDef::RoadInfo& info) const;
    // The library, detail and edit pages' common parts.
    // False until a library list arrived: a sort does nothing before.
    bool libraryLoaded = false;
    // Counts the library fetches: the reply of any but the newest one is dropped.
    int libraryFetch = 0;
    // The general road record of an Orvane road, as the lists and the detail page use it.
    static std::shared_ptr<APIDef::RoadInfo> MakeRoadInfo(const APIDef::OrvaneRoadInfo& road);
    // Whether the logged-in user owns the road: only the owner may edit it.
    static bool OwnedByMe(const APIDef::OrvaneRoadInfo& road);
    // The edit form takes the road's values and country, without opening the edit page.
    void FillEditForm(const APIDef::OrvaneRoadInfo& road);
    // The countries the edit form offers: the profile page's countries to show.
    static const std::vector<APIDef::CountriesData>& CountriesToShow();

    // --- Scheduling, quick ride and carousel (Cat8QuickRide.cpp, Cat8SceneActions.cpp) --------
    std::string quickRideID;
    bool checkingQuickRide = false;
    // Position in the library's road carousel.
    int currentSelectedRoad = 0;
    NodeRef quickRidewait;
    Ref<OptimizedScrollViews::Roads::RoadsScroll> OR_HorizontalScrollView;
    Ref<SnapPageDots> OR_SnapDots;
    Ref<Text> LengthTxt, ElevationTxt, SlopeTxt;
    NodeRef processingRoadInfoContainer;
    Ref<Button> ScheduleRacesBtn, ScheduleGrouRidesBtn;

    // The shown quick ride's readiness popup came; the next check ends the poll.
    bool quickRideAnnounced = false;
    // Bumped by every poll's start and end: a status reply of another poll is dropped.
    int quickRidePoll = 0;

    void ScheduleCurrentOrvaneRoad(bool forRaces);
    void CreateORQuickRide();
    void CheckQuickRideReady();
    void ChangedRoadSelected(int nr);
    // The session ended: the poll stops, and nothing of it is announced later.
    void EndQuickRide();

protected:
    void Start() override;
};

// The category's page layouts. The library, edit and detail pages (Cat8Scene.cpp) leave the
// detail page's action row to BuildOrvaneActions (Cat8SceneActions.cpp).
void BuildOrvaneActions(Node& detailPage, Cat8Manager& orvane);

}  // namespace nolvi
