#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/PageTable.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/Routine.h"

namespace nolvi {

class Button;
class MAPage;
class MenuButton;
class Pager;
class Slider;
class SnapPageDots;
class Text;
class WorkoutFeaturedMenuItem;
class WorkoutGraph;
namespace OptimizedScrollViews::Workouts {
class WorkoutsScroll;
}

// The workouts pages (category "9"): the home with the featured carousel and the Library,
// Upcoming and Uploads tabs, and a workout's detail page with its intensity, road and start.
class Cat9Manager : public Component {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    using RoadPtr = std::shared_ptr<APIDef::RoadInfo>;
    using WorkoutPtr = std::shared_ptr<APIDef::WorkoutInfo>;
    // The started roads, one list shared with the roads page and the online riders: each
    // replaces it with its own "roads/started" reply. Absent until first loaded.
    std::optional<std::vector<RoadPtr>> roadInfos;

    // The intensity the workout graph was last sent with; the Screen App asks for it again.
    float currentGraphFTP = 1;

    // The active tab: 0 library, 1 upcoming, 2 uploads.
    int view = 0;
    std::vector<Ref<WorkoutFeaturedMenuItem>> featuredMenuItemList;
    WorkoutPtr selectedWorkoutInfo;  // the detail page's workout; the slider scales its powers
    WorkoutPtr _workout;             // the workout the detail page was opened for
    RoadPtr defaultRoadInfo;         // the workout's own road; null until it arrived
    RoadPtr customRoad;              // the road last chosen with the road button
    RoadPtr currentRoadInfo;         // the road a start rides
    int roadIndex = 0;

    // --- Scene ---
    Ref<MAPage> detailPage;
    Ref<MenuButton> libraryBtn, upcomingBtn, uploadsBtn;
    NodeRef noLibraryPanel, noCalendarPanel, noUploadsPanel, notSyncedPanel;
    NodeRef featuredLoading, calendarLoading;
    Ref<Text> uploadsAddressTxt;
    Ref<OptimizedScrollViews::Workouts::WorkoutsScroll> workoutsScroll;
    // The featured carousel: one tile per planned workout, with its page dots.
    NodeRef featuredContent;
    Ref<Pager> featuredSnap;
    Ref<SnapPageDots> featuredDots;
    // The detail page.
    Ref<Text> detailName, detailDuration, detailIF, detailTSS, detailFTP, detailDescription,
        detailRoadName, trainLabel;
    Ref<Button> trainBtn, changeRoadBtn;
    Ref<WorkoutGraph> detailGraph;
    Ref<Slider> ergSlider;

    // Rebuilds the carousel, opens "9","0" and loads the tab last shown.
    void OpenCatHome();
    // The home page showed: opened from elsewhere (the side panel) it loads as OpenCatHome does;
    // back from a workout's detail it stays as it was.
    void OnHomeShown();
    void OnDetailShown(bool shown);
    void OpenWorkoutsPage();
    // Rebuilds the featured carousel from the planned workouts.
    void GetFeaturedWorkouts();
    void GetLibraryWorkouts();
    void GetUpcomingWorkouts();
    void GetUploadsWorkouts();

    void OpenDetailWorkout(WorkoutPtr workout);
    void SetDetailsPageInfo(const WorkoutPtr& workout);
    // Scales the detail workout's powers by the slider's value (1 leaves them).
    void ChangeGraphFTP(float val);
    // The next road of the cycle: the other free rides, then the workout's own again.
    void ChangeWorkoutRoad();
    void StartWorkoutOnCurrentRoad();
    void StartRide(const RoadPtr& road, int section, bool reversed);
    // Deletes an upload of the rider's by its decimal id, then reloads the page.
    void DeleteUploadedWorkout(const std::string& id);

    static const std::string kNoRoadServer;
    static const std::string kNoRoadData;

    std::shared_ptr<Component> Clone() const override { return nullptr; }

private:
    Routine deleteWorkout(std::string id);
    void ShowPanel(const NodeRef& panel, bool shown);
    void SelectTab(int tab, const char* nav);
    void SetTrainInteractable(bool on);
    void SendDetailsNav(const RoadPtr& road);
    void GiveUpStart(const std::string& message);

    // The workout's powers as first seen by the detail page, so every visit starts from them.
    std::map<std::weak_ptr<APIDef::WorkoutInfo>, std::vector<float>,
             std::owner_less<std::weak_ptr<APIDef::WorkoutInfo>>>
        originalPowers_;
    WorkoutPtr pendingStart_;  // the copy a sent start hands to the workout player
    bool openingHome_ = false;
    bool backFromDetail_ = false;
};

}  // namespace nolvi
