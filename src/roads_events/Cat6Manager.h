#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/PageTable.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/Routine.h"

namespace nolvi {

struct EventInfo;
class Button;
class Dropdown;
class ElevationRenderer;
class FeaturedMenuItem;
class Image;
class InputField;
class MAPage;
class MenuButton;
class Pager;
class RaceParams;
class SnapPageDots;
class Text;
class Toggle;
class WebImage;
class WorkoutGraph;
namespace OptimizedScrollViews::Events {
class EventsScroll;
class SignedUsersScroll;
}  // namespace OptimizedScrollViews::Events
namespace OptimizedScrollViews::Results {
class ResultsScroll;
}
namespace OptimizedScrollViews::EventRoads {
class OrganizeEventRoadsScroll;
}
namespace OptimizedScrollViews::ActivityBrowser {
class ActivityScroll;
}
namespace OptimizedScrollViews::Workouts {
class WorkoutsScrollGroupRides;
}

// The events pages (category "6"): the main page with the featured carousel and three lists, an
// event's detail page, the search by code or link, and the organise form.
class Cat6Manager : public Component {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();

    // An event's code: 10 ASCII letters or digits. Codes go into a request path, so nothing
    // of another form is looked up.
    static bool IsEventCode(std::string_view code);

    // Kind shown and organised: 1 races, 3 group rides.
    int currentEventTypeSelected = 1;
    bool isRacesSelected() const { return currentEventTypeSelected == 1; }
    // The event of the detail page.
    std::shared_ptr<EventInfo> currentEventInfo;

    // The pages: main 6-0, detail 6-4.
    Ref<MAPage> mainPage;
    Ref<MAPage> detailPage;

    // --- Main page, lists and search ----------------------------------------------------------
    // The web app's base address (share links, pasted event links); a setting.
    static const std::string kWebAppUrlKey;
    static const std::string kDefaultWebAppUrl;

    // List tab: 0 upcoming, 1 registered, 2 completed.
    int view = 0;
    std::shared_ptr<APIDef::EventData> cachedEvents;
    // The tiles of the featured carousel.
    std::vector<Ref<FeaturedMenuItem>> featuredMenuItemList;

    // The main page's scene parts.
    Ref<Text> titleLabel;
    Ref<MenuButton> racesTab, groupRidesTab;
    Ref<Pager> featuredSnap;
    NodeRef featuredContent;  // the carousel's content: the tiles go under it
    Ref<SnapPageDots> featuredDots;
    NodeRef noFeaturedRaces, noFeaturedGroupRides;
    // Tab buttons and no-events notes by list tab.
    Ref<MenuButton> listTabs[3];
    NodeRef noEventsNotes[3];
    NodeRef listSpinner;
    Ref<OptimizedScrollViews::Events::EventsScroll> eventsScroll;
    NodeRef searchRaceButton, searchGroupRideButton;
    NodeRef organizeRaceButton, organizeGroupRideButton;
    // The organise form's minimum-riders note; the form owns it once it is built.
    Ref<Text> organizeNote;
    Ref<Text> searchTitle;

    void OnPageOPen();
    void OpenCatHome();
    void setupCategory(bool withNav);
    void ResetView() { view = 0; }
    // Empties the lists and shows their loading state, then fetches all event lists.
    void GetAllEvents();
    void SetupFeaturedEventsScreen();
    void SetupEventsScreen(int screenView);
    void PopulateEventsScreen();
    void PopulateFeaturedEventScreen();
    void SelectRacesEvents(bool select);
    void SetupAndPopulateEventScreen(int screenView);
    void RefreshSnap();
    void OpenSearchEventPopup();
    void SearchEventPaste();
    void SearchEventBtnPressed();
    // The event search of an opened event link.
    void DeepLinkCode(const std::string& code);
    void OpenDetailPage(const std::string& code);
    void getWorkoutForTheSharedEvent(std::shared_ptr<EventInfo> eventInfo);
    // The search popup, hidden by the activity browser's search.
    NodeRef SearchPopup;
    // The code of the search popup's input; the activity browser's code field is the same one.
    Ref<InputField> searchInput;

    // The event code in what the rider typed or pasted: the whole input when it is a code, or
    // the "code" value of an event link of the web app at webAppUrl. Nothing otherwise.
    static std::optional<std::string> EventCodeFromInput(std::string_view input,
                                                         std::string_view webAppUrl);
    // The web app's base address as set, without a trailing "/".
    static std::string WebAppUrl();

    // --- Detail page --------------------------------------------------------------------------
    // While true, filling the detail page does nothing (a sign-up confirmation is open).
    bool stopRefresh = false;
    // Banner address last loaded into the detail page's image.
    std::string currentImageurl;
    // The 1 s start countdown of the event shown, or none.
    RoutineHandle waitCor;
    // The running cancel request, or none.
    RoutineHandle deleteCoroutine;
    // The event whose detail page is loading or shown: fills meant for another are dropped.
    std::shared_ptr<EventInfo> openedEventInfo;

    // The detail page's parts (page 6-4).
    Ref<WebImage> detailBanner;
    Ref<Image> detailRoadFlag, detailOrganizerFlag;
    Ref<Text> detailName, detailLocation, detailDetails, detailOrganizer, detailDescription,
        detailTime, detailParticipants;
    Ref<ElevationRenderer> detailElevation;
    // Tab buttons and their windows: 0 details, 1 results, 2 sign-ups; the tab chosen.
    int detailSection = 0;
    std::vector<Ref<MenuButton>> detailEventButtons;
    std::vector<NodeRef> detailEventWindows;
    NodeRef detailWorkout;
    Ref<WorkoutGraph> detailWorkoutGraph;
    Ref<Text> detailWorkoutDuration, detailWorkoutIF, detailWorkoutTSS, detailWorkoutFTP;
    NodeRef signUpControl, leaveControl, deleteControl, joinControl, shareControl, watchControl;
    Ref<Button> joinButton;
    Ref<Text> joinLabel;
    Ref<OptimizedScrollViews::Results::ResultsScroll> resultsList;
    Ref<OptimizedScrollViews::Events::SignedUsersScroll> signedUsersList;
    NodeRef noSignUps;

    // `fetched`: the caller has just asked for the event's data, status and workout (an event
    // found by its code), so the page shows what came instead of asking again.
    void OpenDetailEvent(std::shared_ptr<EventInfo> eventInfo, bool navigate,
                         std::shared_ptr<APIDef::WorkoutInfo> workout, bool fetched = false);
    void setDetailPageInfo(std::shared_ptr<EventInfo> eventInfo);
    void SetDetailEventSection(int nr);
    // The 5 s refresh of the detail page.
    void UpdateDetail();
    void OnJoinRideClick(bool spectate);
    void OnSignUpClick();
    void DoSign();
    void OnLeaveClick();
    void OnDeleteClick();
    void ShareCurrentEvent();
    // The node file of an event's road.
    static std::string getNodesUrl(const APIDef::RoadInfo& road);
    // The join control by the organiser's minimum of riders.
    void enableJoinBtn(const EventInfo& eventInfo);
    // Whether the detail page is the page shown.
    bool DetailPageShown() const;
    Routine timerFiller(std::shared_ptr<EventInfo> eventInfo);
    Routine deleteEvent(std::shared_ptr<EventInfo> eventInfo);

    // --- Organise form (Cat6Organize.cpp, Cat6SceneOrganize.cpp) -----------------------------
    // Pages: the organise choice 6-1, the form 6-2, the road selector 6-5, the workout picker 6-6.
    // The road selector's rows; none until fetched, and again after a logout.
    std::optional<std::vector<std::shared_ptr<EventInfo>>> events;
    // The chosen road of the form; none until one is chosen.
    std::shared_ptr<APIDef::RoadForEvent> selectedRoadForEvent;
    // The form's laps input (on page 6-2); the race parameters read it.
    Ref<InputField> organizeEventLaps;
    // The race-parameter panel of the form.
    Ref<RaceParams> raceParams;
    // The chosen road's card on the form, as a one-road carousel.
    Ref<OptimizedScrollViews::EventRoads::OrganizeEventRoadsScroll> organizeRoadsScroll;

    // Bot powers the form accepts, in watts.
    static constexpr int kMinBotPower = 70;
    static constexpr int kMaxBotPower = 999;
    static constexpr int kMaxBots = 100;
    // The start: local calendar seconds (1970-01-01 00:00 of the device's wall); the date gives
    // the day, the time the hour and minute.
    std::int64_t selectedEventDate = 0;
    std::int64_t selectedEventTime = 0;
    // The selector's sorts: the current one per tab, and per sort true = ascending next.
    int currentNolviFilter = 0;
    int currentOrvaneFilter = 0;
    bool nolvifilterDir[2] = {false, false};
    bool orfilterDir[3] = {false, false, false};
    // The scenes of user-made roads; none until loaded.
    std::optional<std::vector<std::shared_ptr<APIDef::OrvaneScenes>>> orvaneScenes;
    bool haveORScene = false;
    // The workout picker's tab: 0 library, 1 uploads.
    int sectionSelected = 0;
    const std::string organizeEventPowerErrorOutOfRange = "Value must be > " +
                                                          std::to_string(kMinBotPower) + " and < " +
                                                          std::to_string(kMaxBotPower);
    const std::string organizeEventMinPowerErrorOverMax = "Value must be <= than max power";
    const std::string organizeEventMaxPowerErrorUnderMin = "Value must be >= than min power";
    // The workouts the picker's list shows, last reply taken; the list holds this very list.
    std::shared_ptr<std::vector<std::shared_ptr<APIDef::WorkoutInfo>>> pickerWorkouts =
        std::make_shared<std::vector<std::shared_ptr<APIDef::WorkoutInfo>>>();
    Ref<OptimizedScrollViews::Workouts::WorkoutsScrollGroupRides> workoutsScroll;

    // The pages of the form.
    Ref<MAPage> organizeChoicePage, organizeFormPage, roadSelectorPage, workoutPickerPage;
    // Form controls.
    Ref<InputField> organizeEventName, organizeEventDescription, organizeEventBots,
        organizeEventMinPower, organizeEventMaxPower;
    Ref<Toggle> organizeEventPrivateToggle, organizeEventDistributionToggle,
        organizeEventDirectionToggle;
    NodeRef promotedDetails, privateDetails, randomDetails, distributedDetails;
    NodeRef organizeLapsPanel, organizeDirectionPanel, organizeSceneContainer,
        organizeMinPowerPanel, organizeMaxPowerPanel, organizeDistributionPanel;
    Ref<Dropdown> organizeSceneDropdown;
    Ref<Text> organizeDateLabel, organizeTimeLabel;
    // Section buttons and sections: 0 details, 1 bots, 2 workout, 3 advanced.
    std::vector<Ref<MenuButton>> GroupRideSectionsBtns;
    std::vector<NodeRef> GroupRideSections;
    // The chosen road's card.
    Ref<Text> organizeRoadLabel, organizeRoadLength, organizeRoadElevation, organizeRoadGrade;
    Ref<Image> organizeRoadFlag;
    Ref<WebImage> organizeRoadBanner;
    // The chosen workout.
    NodeRef organizeWorkoutDetails;
    Ref<WorkoutGraph> organizeWorkoutGraph;
    Ref<Text> organizeWorkoutName, organizeWorkoutDuration, organizeWorkoutIF, organizeWorkoutTSS,
        organizeWorkoutFTP;
    // Error labels.
    Ref<Text> organizeErrorGeneral, organizeErrorName, organizeErrorDescription, organizeErrorLaps,
        organizeErrorDate, organizeErrorTime, organizeErrorMinPower, organizeErrorMaxPower;
    // The road selector: tabs, sort bars and buttons, list.
    Ref<MenuButton> roadTabButton, orvaneTabButton;
    std::vector<Ref<MenuButton>> nolviSortButtons, orvaneSortButtons;
    NodeRef nolviSortBar, orvaneSortBar;
    Ref<OptimizedScrollViews::ActivityBrowser::ActivityScroll> roadSelectorList;
    // The workout picker.
    Ref<MenuButton> workoutLibraryTab, workoutUploadsTab;
    NodeRef noLibraryWorkoutsNote, noUploadsWorkoutsNote, workoutsList;
    Ref<Text> uploadsWorkoutsAddress;

    void OpenOrganizeEventBtn(bool group);
    void OpenOrganizeEvent();
    void SelecRoadButton();
    void OpenRoadSelector();
    void ShowRoadTab(int filter);
    void ShowOrvaneTab(int filter);
    void ChangedRoadForEvent(std::shared_ptr<APIDef::RoadForEvent> road);
    // A new form for the road whose id is preOrganize (decimal text), applied when offered.
    void OpenPreOrganizeEvent(const std::string& preOrganize, bool forRaces);
    void GroupRideCreateSelectSection(int nr);
    void InputFieldFinishedEdit(int nr);
    void setPrivateToggle(bool on);
    void setDistributionToggle(bool on);
    void ClickDateButton();
    void ClickTimeButton();
    void OpenSelectWorkoutPage();
    void getLibraryWorkouts();
    void getUploadsWorkouts();
    // Shows a reply's workouts in the picker's list.
    void ShowPickerList(std::vector<std::shared_ptr<APIDef::WorkoutInfo>> workouts);
    void WorkoutSelected(std::shared_ptr<APIDef::WorkoutInfo> workout);
    void OnCreateEvent();
    void resetOrganizeEventScreen();
    void setupDateTime();

private:
    // --- Main page, lists and search ---
    void ShowEventNotFound();
    void ShowOpenedEventNotFound(const std::string& code);
    // The event record of a "roads/event/<code>" reply.
    static std::shared_ptr<EventInfo> SharedEventInfo(std::shared_ptr<APIDef::RoadInfo> road);
    std::shared_ptr<EventInfo> ListedEventInfo(std::shared_ptr<APIDef::RoadInfo> road,
                                               int status) const;
    int eventsFetch_ = 0;  // the newest list fetch
    // --- Organise form ---
    void LoadOrvaneScenes();
    void ShowSelectorRows(bool orvane, int filter);
    void HideOrganizeErrors();
    int pickerFetch_ = 0;  // the newest workout-list fetch
    // The picker's tab `section` (0 library, 1 uploads): the steps both share; the lists go to
    // onLists while that fetch and tab are still the current ones.
    void FetchPickerTab(
        int section, std::function<void(Cat6Manager&, const APIDef::WorkoutPlansLists*)> onLists);
};

}  // namespace nolvi
