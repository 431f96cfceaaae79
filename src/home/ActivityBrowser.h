#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"
#include "platform/Routine.h"

namespace nolvi {

class Dropdown;
class Image;
class InputField;
class MenuButton;
struct EventInfo;

namespace OptimizedScrollViews::ActivityBrowser {
class ActivityScroll;
}

// The dashboard's three-tab browser: running roads, events page by page with three filters and
// a search form, and the workout library, the TrainingPeaks calendar or the user's uploads, all
// in one activity list.
class ActivityBrowser : public Component {
public:
    using Roads = std::vector<std::shared_ptr<APIDef::RoadInfo>>;
    using Workouts = std::vector<std::shared_ptr<APIDef::WorkoutInfo>>;

    // The menu-button groups of the tab bar and the three filter bars.
    static constexpr const char* kTabGroup = "BrowserTabs";
    static constexpr const char* kRoadSortGroup = "BrowserRoadSort";
    static constexpr const char* kEventSortGroup = "BrowserEventSort";
    static constexpr const char* kWorkoutSortGroup = "BrowserWorkoutSort";
    // The events tab asks for its next page once the list is scrolled this far down.
    static constexpr float kPagingPosition = 0.21f;

    ActivityBrowser() { wantsUpdate_ = true; }

    // Every running road server, in the current road sort order; none until loaded.
    std::optional<Roads> cachedRoads;
    // The first page of the current event list or search; none while none is loaded.
    std::optional<Roads> cachedEvents;
    // The workout list shown.
    Workouts cachedWorkouts;
    // Library, uploads and calendar as loaded; none until both lists arrived.
    std::shared_ptr<APIDef::WorkoutPlansLists> allWorkouts;

    // The list view of all three tabs.
    Ref<OptimizedScrollViews::ActivityBrowser::ActivityScroll> eventsScroll;
    // The tab buttons: roads, events, workouts.
    std::array<Ref<MenuButton>, 3> catButtons;

    // Tab shown: -1 none, 0 roads, 1 events, 2 workouts.
    int currentView = -1;
    // Loading indicators: of a tab's list, and of the refresh control.
    NodeRef spinner, spinnerrefresh;
    // Road sort key: 0 length, 1 elevation, 2 riders.
    int roadFilter = 0;
    // Event list: 0 upcoming, 1 subscribed, 2 completed, 3 search.
    int eventFilter = 0;
    // Workout list: 0 library, 1 upcoming (TrainingPeaks calendar), 2 uploads.
    int workoutFilter = 0;
    // The filter bar of each tab; only the current tab's shows.
    std::array<NodeRef, 3> filterTabs;
    // The event list is empty.
    NodeRef noEvent;
    // The colour of each tab, in tab order, given to every image of toColorize.
    std::array<Color, 3> tabColors{Color::White(), Color::White(), Color::White()};
    std::vector<Ref<Image>> toColorize;
    // The calendar or the uploads list is empty.
    NodeRef noTP, noUpload;

    // The search form.
    Ref<InputField> search_name, search_code;
    Ref<Dropdown> search_type, search_source, search_nRiders, search_sortBy, search_sortOrder;
    // A search found nothing.
    NodeRef noEventResults;
    // The parameters of the last search, for its further pages.
    std::string searchUpdate_name, searchUpdate_order, searchUpdate_direction;
    int searchUpdate_nRiders = 0;
    std::string searchUpdate_type;
    int searchUpdate_source = 0;

    // Events per page.
    int eventSize = 20;
    // Offset of the last event page asked for.
    int currentOffset = 0;
    // A further event page may be asked for.
    bool canUpdateEvent = false;

    // Length, elevation, riders.
    std::array<Ref<MenuButton>, 3> roadsortbuttons;
    // Road sort directions: true ascending.
    bool SortRoadsByLengthDir = false;
    bool SortRoadsByRiderDir = false;
    bool SortRoadsByElevDir = false;
    // Upcoming, subscribed, completed.
    std::array<Ref<MenuButton>, 3> eventsortbuttons;
    // Set by the events pages and the quick ride; read by nothing here.
    bool SortRoadsBySubscribedDir = false;
    // Library and uploads sort directions: true descending.
    bool SortWorkoutbyDurationDir = false;
    bool SortWorkoutUploadedbyDurationDir = false;
    // Library, upcoming, uploads.
    std::array<Ref<MenuButton>, 3> workoutsortbuttons;

    // The search form's panel over the dashboard.
    NodeRef searchForm;

    // The search form's choices, decoded (a drop-down's value is its position).
    static int SubscribersOf(int choice);
    static std::string SortKeyOf(int choice);
    static std::string DirectionOf(int choice);
    static std::string EventTypeOf(int choice);
    static int SourceOf(int choice);
    // A rider count as the riders sort reads it: a text that is no whole number counts as 0.
    static int RidersOf(const std::string& users);

    // The rows of the three tabs.
    static std::shared_ptr<EventInfo> RoadRow(const std::shared_ptr<APIDef::RoadInfo>& road);
    static std::shared_ptr<EventInfo> EventRow(const std::shared_ptr<APIDef::RoadInfo>& event);
    static std::shared_ptr<EventInfo> WorkoutRow(
        const std::shared_ptr<APIDef::WorkoutInfo>& workout);

    // By the dashboard when it opens: the roads tab unless a tab is shown.
    void Init();
    // Forgets the cached lists and road sort directions, selects no tab and empties the list.
    void Reset();
    void OpenJustRideTab();
    void OpenEventTab();
    void OpenWorkoutTab();
    void ShowJustRide();
    void ShowEvents(bool add);
    void ShowWorkouts();
    // autoSwitch true is a press: it flips the key's direction first.
    void SortRoadsByLength(bool autoSwitch);
    void SortRoadsByElevation(bool autoSwitch);
    void SortRoadsByRiders(bool autoSwitch);
    void SortEventsByDate(bool autoSwitch);
    void SortEventsByRiders(bool autoSwitch);
    void SortEventsByMine(bool autoSwitch);
    void SortWorkoutByDuration(bool autoSwitch);
    void SortWorkoutByUpcoming(bool autoSwitch);
    void SortWorkoutByUploaded(bool autoSwitch);
    // The search form: its button on the events bar, SEARCH, RESET and CLOSE.
    void OpenSearch();
    void SearchEvent();
    void ResetSearch();
    void CloseSearch();
    void Refresh();
    // The delete button of an uploaded workout's row; id is the workout's id in decimal.
    void DeleteUploadedWorkout(const std::string& id);

protected:
    void Update() override;

private:
    struct Search {
        std::string name, type, direction, order;
        int subscribers = 0, source = 0;
    };
    OptimizedScrollViews::ActivityBrowser::ActivityScroll* Scroll() const;
    // The steps every tab opening shares.
    void OpenTab(int view);
    void ApplyRoadSort(int key, bool autoSwitch);
    void ApplyWorkoutList(int filter, bool autoSwitch);
    void SelectEventFilter(int filter, bool autoSwitch);
    // Asks for the event page at offset of the current filter.
    void RequestEvents(int offset, bool firstPage);
    void RequestSearch(const Search& search, int offset, bool firstPage);
    void OnFirstPage(int filter, Roads events);
    void OnSearchPage(const Search& search, Roads events);
    void OnFurtherPage(Roads events);
    void ShowLoading(bool shown);
    Routine DeleteWorkout(std::string id);
};

}  // namespace nolvi
