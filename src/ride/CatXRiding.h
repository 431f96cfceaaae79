#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/PageTable.h"
#include "app/Wiring.h"
#include "backend/APIManager.h"
#include "backend/RoadNode.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "link/CameraManager.h"
#include "link/CoreCommunicatorTCP.h"
#include "link/RiderData.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace nolvi {

class Button;
class ElevationRenderer;
class EndRideSegmentElement;
class MapMarker;
class MapRenderer;
class Dropdown;
class Toggle;
class PageManager;
class WebImage;
namespace OptimizedScrollViews::Riding {
class UsersScroll;
}

// The riding page (category "10").
class CatXRiding : public Component, public Wired {
public:
    CatXRiding() { wantsUpdate_ = true; }  // the live values follow every frame
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    // The part of the riding page that is shown while a ride runs.
    NodeRef ridingArea;
    // Below the first screen while a ride runs: the ride's list and the remote controls.
    NodeRef rideExtras;
    // The ride's buttons (end ride, camera, ERG); hidden outside riding mode.
    NodeRef rideControls;
    bool ridingModeEnabled = false;
    // A ride start or resume was sent to the Screen App; its riding status is awaited.
    bool loadRequest = false;
    // The sensor panel shows the trainer list (power meters hidden).
    bool trainerActive = false;

    // The riding page's elements (scene values); each may be missing.
    NodeRef ridingImage, endRideButton, ergButton, turnAroundButton, lookBehindButton;
    NodeRef placeholderButton, blockerLabel, eliminationButton, flag;
    Ref<Text> statusLabel, roadNameLabel, followLabel;
    Ref<Text> powerLabel, cadenceLabel, hrLabel, slopeLabel, powerSmoothLabel;
    Ref<Image> backgroundImage;
    Ref<Slider> powerSmoothSlider;
    // The page scrolls: the ride on its first screen, the sensor lists below.
    Ref<ScrollRect> pageScroll;

    // Ride id of the last ride that started riding mode; none at start, never cleared.
    std::optional<std::string> latestRideId;
    std::shared_ptr<APIDef::RoadInfo> currentRoadInfo;
    bool inRaceEventMode = false;
    bool raceHasEnded = false, inEndRace = false;
    // The last 12 power samples, one every 0.25 s.
    std::deque<int> powerHistory = std::deque<int>(12, 0);

    // The ride-detection step, every 2 s.
    void UpdateRidingMode();
    // Enters riding mode for the road whose server uuid the Screen App reported as its scene.
    void EnableRidingMode(const std::string& uuid);
    // Leaves riding mode and restarts the detection timer.
    void DisableRidingMode();
    void LocalUserSpectated();
    void AddPower();
    int GetSmoothedPowerValue() const;
    void SetPowerSmoothSlider(float v);
    void OnPowerSmoothValueChange();

    // True while the riding area is shown, that is while a ride runs.
    bool IsCurrentlyRiding() const;
    // Whether the ride may turn around on its road.
    bool CanTurnAround() const;

    // --- Workout and intervals ---------------------------------------- CatXRidingWorkout.cpp
    bool ergMode = false;
    // The interval list in the RideList card, shown during a workout ride only.
    NodeRef intervalList;
    Ref<class ScrollViewIntervalsManager> intervalsManager;
    // ERG on (the ERG button blue, "ERG ON") or off (red, "ERG OFF"); tells the Screen App.
    void setERGMode(bool enabled);
    // The ERG button: ERG the other way.
    void ERGModePressedBtn();
    // ERG on and the workout's interval rows built; run once by the riders cycle.
    void ActivateWorkout();
    // After each workout update of the Screen App: the current interval moves on.
    void CurrentIntervalFinished();
    // The interval rows' targets, after a 5 % step.
    void UpdateIntervalsUI();
    void ClearIntervalsElements();

    // --- Nearby riders ---------------------------------------------------- CatXRidingRiders.cpp
    // A rider of the nearby riders list, with what the road server told of it.
    struct Rider {
        std::string id;  // short id as decimal text
        // Name, country, weight and uuid; none until the road server's answer arrives.
        std::shared_ptr<CoreCommunicator::UsersInfoPacket::UserInfo> userInfo;
        CoreCommunicator::RiderData riderData{};
        std::int64_t lastUpdate = 0;  // UTC milliseconds of the last merge
    };
    // Every rider met in this ride, in the order first met.
    std::vector<Rider> riderList;
    // The rows of the current refresh: the riders going the user's way, in list order.
    std::vector<Rider> myDirectionRiders;
    // The own rider is out of an elimination race; its button shows.
    bool inactiveMode = false;
    // The list view of the riders, and the card part that holds it (shown for a ride without
    // a workout).
    Ref<OptimizedScrollViews::Riding::UsersScroll> usersScroll;
    NodeRef ridersPanel;
    // How often the list is refreshed, and the step of its waits for the ride's riders.
    static constexpr double kRidersRefresh = 0.25;
    static constexpr double kRidersWaitStep = 0.1;
    // The nearby riders' refresh cycle (a step routine started by name), every 0.25 s while
    // riding mode runs; a workout ride hands over to the interval list at its first pass.
    void setRiders();
    void StopRiders();
    void clearRidersList();
    // The steps of one refresh.
    void checkCurrentRiders();
    void fillRideList();
    void fillRaceList();
    void displayRidersList();
    // How far along the road a rider is: the start of its section plus its way into it. A
    // section outside the node list counts as the nearest end of it.
    static double getRoadPosition(const std::vector<RoadNode>& nodes, int section, double l);
    // Asks the road server for the names of these riders.
    void RequestUserInfo(const std::vector<std::string>& ids);

    // --- End of ride and summary ---------------------------------------------- CatXRidingEnd.cpp
    // The stop was sent and its answer is awaited (ride detection pauses meanwhile).
    bool leaveRideRequested = false;
    // Retries of the stop sent so far.
    int retryEndRide = 0;
    // The summary page shows this ride's end, or (goToActivities) a past ride of the history.
    bool onsummaryScreen = false;
    bool goToActivities = false;
    // The higher FTP the Screen App found in this ride; -1 none.
    int updatedFTP = -1;
    // The last summary the road server sent (none when its answer carried none).
    std::shared_ptr<APIDef::SummaryRideInfo> summary;
    // The ride's road's segments, and the road server's times on them.
    std::shared_ptr<APIDef::SegmentData> segmentData;
    std::vector<CoreCommunicator::SegmentsTimesPacket::Payload> segmentResultsPayload;

    // The end bar over the riding page: its information line, the upload toggles, cancel and
    // confirm. The end-ride button and the page's bottom line give way to it.
    NodeRef endBar, endRideInfoBar, cancelEndRideButton, confirmEndRideButton, bottomLine;
    Ref<Toggle> stravaToggle, tpToggle;
    // Under each toggle: whether the account is linked.
    Ref<Text> stravaUploadLabel, tpUploadLabel;

    // The summary's thirteen figures, in this order.
    enum SummaryValue {
        kDistance,
        kTime,
        kClimb,
        kAvgPower,
        kMaxPower,
        kMaxSpeed,
        kAvgSpeed,
        kAvgCadence,
        kMaxCadence,
        kAvgHeartRate,
        kMaxHeartRate,
        kIntensity,
        kTss,
        kSummaryValueCount
    };
    std::array<Ref<Text>, kSummaryValueCount> summaryTexts;
    // The summary page's road: banner, country, label and flag; its result lists.
    Ref<WebImage> summaryBackground;
    Ref<Text> summaryCountryLabel, summaryRoadLabel;
    Ref<Image> summaryFlag;
    NodeRef segmentResultsList, raceResultsList;
    // Where the segment rows go, and the row they are copied from.
    NodeRef segmentResultsContent;
    // Shown while the list has no row.
    NodeRef segmentResultsEmpty;
    Ref<EndRideSegmentElement> segmentRowTemplate;

    // The summary's route map and elevation profile of the ride's road, and the own rider's
    // end markers on them.
    Ref<MapRenderer> summaryMap;
    Ref<ElevationRenderer> summaryElevation;
    Ref<MapMarker> endMapMarker, endElevMarker;

    void ClickEndRideButton();
    void ClickCancelEndRideButton();
    // The toggles follow the linked accounts and the stored upload choices; sets no setting.
    void SetUploadButtons();
    void ToggleStrava();
    void ToggleTP();
    // With the own rider known: ends the ride through the road server.
    void ClickConfirmEndRideButton();
    // Ends the ride through the road server (stop_client, retried), which answers with the
    // summary. With checkRidingMode, nothing is sent unless the page is in riding mode. One end
    // at a time.
    void LeaveRide(bool checkRidingMode);
    // One more stop_client while the road server has not answered; after five, gives up.
    void RetryEndRide();
    // Leaves the ride for the summary page (the answer came, or the wait gave up).
    void LeaveRideTimeOut();
    void StopApps();
    // Fills the summary's figures; a missing summary fills nothing.
    void PopulateSummaryScreen(std::shared_ptr<APIDef::SummaryRideInfo> summaryRideInfo);
    // The summary page for a past ride of the history.
    void ShowSummaryScreen(std::shared_ptr<APIDef::RoadInfo> road);
    // The Screen App found a higher FTP; the summary offers it.
    void SetUpdatedFTP(int ftp);
    void ShowNewFTPPopup();
    void CloseEndRide();
    // The workout's last interval is done: the ride ends itself 2 s later.
    void EndWorkout();
    // The summary's map and profile show the road, its segments coloured.
    void ShowSummaryViews(const APIDef::RoadInfo& road,
                          std::shared_ptr<APIDef::SegmentData> segments);
    // Destroys the previous end markers; then, once the map and then the profile are drawn,
    // puts a marker on each at the own rider's last section and direction.
    Routine SetEndMarkerOnceMapReady();
    // The joined road's segments, for the summary's results.
    void GetRideSegments();
    void UpdateEndRide(const std::vector<CoreCommunicator::SegmentsTimesPacket::Payload>& times);
    // The road server stopped answering (true) or answers again (false): the status line says so.
    void ShowRoadLost(bool lost);
    // The ride's road is no longer running: the ride is left with the road-not-found popup.
    void RoadGone();

    // --- Ride controls --------------------------------------------------- CatXRidingControls.cpp
    // The sensor panel's scan label and its spinner.
    NodeRef scanLabel;
    NodeRef scanSpinner;

    // The registry's scan status: an empty msg hides the label and the spinner; any other msg
    // is shown in the label, with the spinner exactly when spinner is true.
    void SetScanMsg(const std::string& msg, bool spinner);
    // The elimination view follows the user (true) or the race.
    bool followLast = false;
    // Cameras: the Screen App's 0 to 8, and the page's temporary look behind.
    static constexpr int kLookBehindCamera =
        static_cast<int>(CameraManager::CameraType::Ranking) + 1;
    static constexpr int kCameraCount = kLookBehindCamera + 1;
    // How long a camera request waits for the Screen App's next status, and how long a look
    // behind lasts.
    static constexpr float kCameraRequestWait = 3;
    float lookBehindCameraTimer = 3;
    // The camera of the pending or last request, and the camera tapped last.
    int lastCamID = 2;
    int lastTryCamID = 2;
    // The camera buttons, index = camera number; a missing one is skipped.
    std::vector<Ref<Button>> cameraButtons;
    // Requests a camera: sent with the Screen App's next status report, so the page shows what
    // the Screen App really switched to. One request at a time.
    void ClickCameraButton(int camId);
    bool CameraRequestPending() const { return cameraStatusToken_.has_value(); }
    // Selects button camID and stores it as the rider's camera.
    void SetCameraButton(int camID);
    // Sends the camera at once, without waiting for a status report.
    void SetCameraFromMobileApp(int camID);
    void DisableCameraBtns(bool disable);
    // Ends the pending camera request; a failed one puts the stored camera's button back.
    void ResetCameraChangeCall(bool success);
    // The user's Screen App understands the "/look" chat command (versions after 2021.02.11).
    // Anything but two or three dotted numbers counts as not later.
    static bool SupportsLookCommand(const std::string& controlMinVersion);
    // The camera the Screen App switched to (0 to 8): its button is selected and stored.
    void SetCameraFromScreenApp(int camera);
    int screenAppCamera = -1;
    void OpenCameraMenu();

    // The display page: toggle 0 hides every element, toggles 1 to 6 one element each.
    static constexpr int kGuiToggleCount = 7;
    std::vector<Ref<Toggle>> guiToggles;
    Ref<Dropdown> nameTagDropdown;
    void OpenGuiMenu();
    void SetNameTag();
    // Puts the toggles to the stored settings (storing the defaults); sends nothing.
    void RefreshGuiSettings();
    void ClickToggleGui(int idx);
    // The six on-screen element visibilities, in the Screen App's element order.
    void SendGuiVisibilities();
    // The Screen App element toggle idx (1 to 6) switches.
    static int GuiElementOf(int idx);

    // How strongly the trainer follows the slope, in percent; sent 1 s after the last move.
    static constexpr float kTrainerFeedbackDelay = 1;
    Ref<Slider> trainerSlider;
    Ref<Text> trainerSliderLabel;
    void SetTrainerSlider(float v);
    void OnTrainerSlidervalueChange();
    void SendTrainerFeedback();
    // The display page's copy of the power smoothing, kept in step with the first screen's.
    Ref<Slider> guiSmoothSlider;
    Ref<Text> guiSmoothLabel;

    // A turn: 2 s, then a window of 3 s for a registered Screen App's report.
    static constexpr float kTurnDelay = 2;
    static constexpr float kTurnWindow = 3;
    void TurnAround();
    bool TurnInProgress() const { return turning_; }
    void Wave();
    void SwitchElimView();
    void OpenChat();
    void OpenFeedback();
    // The fourteen help pages (settings "helpurl0" to "helpurl13"); other numbers do nothing.
    static constexpr int kHelpPageCount = 14;
    static std::string DefaultHelpAddress(int nr);
    void OpenFeedbackWeb(int nr);

    // The sensor buttons (0 power, 1 cadence, 2 heart rate, 3 trainer): each one's selection
    // background and value text; the sensor panel with its title; the three lists; the panels.
    static constexpr int kSensorButtonCount = 4;
    std::vector<NodeRef> sensorButtonBackgrounds;
    std::vector<Ref<Text>> sensorButtonValues;
    Color sensorValueColor = Color::White();
    Color sensorValueSelectedColor = Color::White();
    NodeRef sensorPanel;
    Ref<Text> sensorPanelTitle;
    std::string sensorPanelDefaultTitle;
    NodeRef sensorHint;
    // Each list with its heading.
    std::vector<NodeRef> powerList, cadenceList, hrList;
    std::vector<NodeRef> allPanels, defaultPanels;
    NodeRef trainerSettings, powerSettings;
    // The panel of the four sensor buttons, its place on this page, and the home page's holder.
    NodeRef sensorButtonPanel, sensorButtonHolder, homeSensorHolder;
    void OnPowerButtonClick();
    void OnCadenceButtonClick();
    void OnHRButtonClick();
    void OnTrainerButtonClick();
    void SelectSensorButton(int n);
    void CloseAllPanels();
    void OpenDefaultPanels();
    void CloseSensorButtonClick();
    void MoveSensorsBtnToHome();
    void OnHomeOpen();
    void ShowSensorUI();
    static std::string SensorPanelTitle(int n);

    // The chat page's keyboard step: the spacer lifts the input over the on-screen keyboard.
    static constexpr float kKeyboardSpacerHeight = 4000;
    bool typing = false;
    NodeRef keyboardSpacer, chatInput;
    Ref<ScrollRect> chatScroll, feedbackScroll;
    void ChatKeyboardStep();
    // The first state of the controls, once the scene has set the references.
    void StartControls();

    void DeclareWiring(WiringCheck& check) const override {
        check.Reference("ridingArea", ridingArea);
        check.Reference("statusLabel", statusLabel);
        check.Reference("powerLabel", powerLabel);
        check.Reference("powerSmoothSlider", powerSmoothSlider);
    }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnRoadsStarted(const std::string& uuid,
                        const std::vector<std::shared_ptr<APIDef::RoadInfo>>& roads);
    void OnRoadLookupFailed(const std::string& uuid);
    // The ride cannot go on on its road; Ok leaves it.
    void ShowRoadNotFound(PageManager& pm);
    void RequestRaceFlags(const std::shared_ptr<APIDef::RoadInfo>& road);
    void StartDetection();
    // Counts each entry and exit, so a reply to an earlier entry is known as stale.
    std::uint64_t rideGeneration_ = 0;
    std::optional<std::uint64_t> spectatedToken_;
    APIManager::CancelSourcePtr raceCall_;

    // Workout and intervals.

    // Nearby riders.
    Routine RidersCycle();
    // The riderList position of an id, or nullptr; the index is rebuilt when it went stale
    // (a rider left, the list was replaced).
    Rider* FindRider(const std::string& id);
    std::unordered_map<std::string, std::size_t> riderIndex_;
    // A section outside the road's nodes was reported once this ride.
    bool outsideSectionLogged_ = false;

    // End of ride and summary.
    Routine StopSequence(bool checkRidingMode);
    bool UploadToggleOn(const Ref<Toggle>& toggle) const;
    void ClearSummaryTexts();
    // The road's banner, country, label and flag on the summary page.
    void ShowSummaryRoad(const APIDef::RoadInfo& road);
    void SendNewFTP(int ftp);
    // The segment rows: one per time whose segment the road lists, its best time.
    void FillSegmentResults();
    RoutineHandle stopSequence_;
    // Where the own rider ended the ride (section, reversed), kept for the end markers: the
    // rider itself is forgotten with riding mode.
    std::optional<std::pair<int, bool>> endPoint_;
    void StartEndMarkers();

    // Ride controls.
    void OnCameraStatus();
    Routine TurnRoutine();
    void OnTurnStatus(const std::string& screenId);
    std::optional<std::uint64_t> turnStatusToken_;
    bool turning_ = false;
    bool turnSent_ = false;
    void ShowLists(bool power, bool cadence, bool hr);
    void CloseSensorPanel();
    int sensorButtonIndex_ = -1;
    int sensorButtonSibling_ = 0;
    void SelectCameraButton(int camID, bool selected);
    int StoredCamera() const;
    std::optional<std::uint64_t> cameraStatusToken_;
};

}  // namespace nolvi
