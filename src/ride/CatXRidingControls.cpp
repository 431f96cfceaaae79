/*
 * Handles what the rider touches during a ride: the camera, the elements shown on the Screen App,
 * trainer intensity, the turn, the sensor panel and the chat keyboard. Handlers look up the
 * settings, the gateway and the road link at the moment of use and skip what is absent. A camera
 * change and a turn are sent only after a client status event, so a tap just arms a listener, and
 * a timer or coroutine ends the wait. The sensor buttons share one panel, whose state is
 * sensorButtonIndex_ and trainerActive. OnDisable withdraws listeners that are still open.
 */
#include "ride/CatXRiding.h"

#include "ride/CatXRidingParts.h"

#include <array>
#include <charconv>
#include <cmath>

#include "app/MAPage.h"
#include "app/PageStackManager.h"
#include "link/MobileTCP.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Toggle.h"
#include "ride/RideManager.h"
#include "sensors/SensorManager.h"

namespace nolvi {

using namespace riding_parts;

namespace {

// Names under which the timers and the turn coroutine are started. Cancelling and stopping go by
// name, so both ends must use the same constant.
constexpr const char* kCameraTimeout = "CameraRequestTimeout";
constexpr const char* kLookBehindEnd = "LookBehindEnd";
constexpr const char* kTrainerFeedback = "SendTrainerFeedback";
constexpr const char* kTurn = "TurnAround";

SensorManager* Sensors() {
    return SensorManager::instance;
}

CoreCommunicator::TCP* RoadLink() {
    SensorManager* sensors = Sensors();
    return sensors ? sensors->TCP.Get() : nullptr;
}

void ShowAll(const std::vector<NodeRef>& nodes, bool shown) {
    for (const auto& ref : nodes) Show(ref, shown);
}

}  // namespace

// --- Cameras ------------------------------------------------------------------------------------

bool CatXRiding::SupportsLookCommand(const std::string& controlMinVersion) {
    // Major, minor and build as numbers; a text that is not two or three dotted numbers tells
    // nothing of the Screen App, so it is not taken as later.
    std::array<long, 3> parts{0, 0, 0};
    // Here at is the start of the part being read and count the number of parts stored. "2021.3"
    // is read as 2021 and 3, the build stays 0, and the result is later than 2021.2.11.
    std::size_t count = 0, at = 0;
    while (true) {
        if (count == parts.size()) return false;
        const std::size_t dot = controlMinVersion.find('.', at);
        const std::size_t end = dot == std::string::npos ? controlMinVersion.size() : dot;
        const char* first = controlMinVersion.data() + at;
        const char* last = controlMinVersion.data() + end;
        const auto [ptr, ec] = std::from_chars(first, last, parts[count]);
        // An empty part, a sign, an overflow or trailing letters refuse the whole text: "2021..3"
        // fails on its empty part, "2021.2.12b" because the reading stops at the b.
        if (first == last || ec != std::errc() || ptr != last || *first == '-') return false;
        ++count;
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    if (count < 2) return false;
    // Arrays compare from the left, so major decides before minor and minor before build.
    // 2021.2.12 passes, 2021.2.11 itself does not.
    return parts > std::array<long, 3>{2021, 2, 11};
}

int CatXRiding::StoredCamera() const {
    Settings* s = StoredSettings(*this);
    return s ? s->GetInt("camera", 2) : 2;
}

// Only the mark changes; nothing is stored or sent. An id outside the buttons is ignored, so
// callers may pass a stored or tried id unchecked.
void CatXRiding::SelectCameraButton(int camID, bool selected) {
    if (camID < 0 || camID >= static_cast<int>(cameraButtons.size())) return;
    if (Button* b = cameraButtons[static_cast<std::size_t>(camID)].Get())
        if (Node* mark = b->GetNode().Find("Selected")) mark->SetActive(selected);
}

// Marks one button, clears the others and stores the choice. A camera that must not be remembered,
// such as the look behind, is marked through SelectCameraButton instead.
void CatXRiding::SetCameraButton(int camID) {
    for (int i = 0; i < static_cast<int>(cameraButtons.size()); ++i)
        SelectCameraButton(i, i == camID);
    if (Settings* s = StoredSettings(*this)) {
        s->SetInt("camera", camID);
        s->Save();
    }
}

void CatXRiding::SetCameraFromMobileApp(int camID) {
    if (MobileGateway* gateway = Gateway()) gateway->SendCameraChange(camID);
}

void CatXRiding::DisableCameraBtns(bool disable) {
    for (const auto& ref : cameraButtons)
        if (Button* b = ref.Get()) b->interactable = !disable;
}

// A tap does not switch the camera at once. It waits for the next client status as a sign that the
// Screen App is there, with the buttons locked; OnCameraStatus then sends the change, or
// ResetCameraChangeCall undoes the tap when the time runs out.
void CatXRiding::ClickCameraButton(int camId) {
    lastTryCamID = camId;
    // One request at a time: a second listener would overwrite the token of the first, which could
    // then no longer be removed.
    if (CameraRequestPending()) return;
    if (camId == kLookBehindCamera) {
        const LoginManager* login = LoginManager::instance;
        const std::string version = login && login->loggedInUserInfo
                                        ? login->loggedInUserInfo->control_min_version
                                        : std::string();
        if (!version.empty() && version != "0") {
            Log::Info("control_min_version " + version);
            if (SupportsLookCommand(version))
                if (CoreCommunicator::TCP* link = RoadLink()) link->SendChat("/look");
        }
    }
    // The event is static and can outlive this page, so the listener holds a Ref and tests it
    // instead of keeping a bare pointer.
    Ref<CatXRiding> self(this);
    cameraStatusToken_ = MobileGateway::OnReceveicedClientStatusEvent.Add([self](const auto&) {
        if (CatXRiding* me = self.Get()) me->OnCameraStatus();
    });
    lastCamID = camId;
    DisableCameraBtns(true);
    Invoke(kCameraTimeout, kCameraRequestWait, [this] { ResetCameraChangeCall(false); });
}

void CatXRiding::OnCameraStatus() {
    if (!CameraRequestPending()) return;
    if (lastCamID == kLookBehindCamera) {
        // The look behind is a glance: the buttons come back on the stored camera, which it
        // leaves as it was.
        for (int i = 0; i < static_cast<int>(cameraButtons.size()); ++i)
            SelectCameraButton(i, i == kLookBehindCamera);
        // The buttons stay locked until this timer, so no other camera can be chosen during the
        // glance. StoredCamera is read when it ends, so a camera the Screen App reported meanwhile
        // is the one marked.
        Invoke(kLookBehindEnd, lookBehindCameraTimer, [this] {
            DisableCameraBtns(false);
            const int stored = StoredCamera();
            for (int i = 0; i < static_cast<int>(cameraButtons.size()); ++i)
                SelectCameraButton(i, i == stored);
        });
    } else {
        DisableCameraBtns(false);
        SetCameraButton(lastCamID);
    }
    SetCameraFromMobileApp(lastCamID);
    // With success this only closes the request and touches neither marks nor locks, so the
    // buttons locked for the look behind stay locked.
    ResetCameraChangeCall(true);
}

// Ends a request either way: the timer is cancelled and the listener removed. On failure the tried
// button also loses its mark, the stored camera gets it back and the buttons are unlocked.
void CatXRiding::ResetCameraChangeCall(bool success) {
    if (!success) {
        SelectCameraButton(lastTryCamID, false);
        // Comes second, so that when the tried camera is the stored one it still ends up marked.
        SelectCameraButton(StoredCamera(), true);
        DisableCameraBtns(false);
    }
    CancelInvoke(kCameraTimeout);
    if (cameraStatusToken_)
        MobileGateway::OnReceveicedClientStatusEvent.Remove(*cameraStatusToken_);
    cameraStatusToken_.reset();
}

// The change comes from the Screen App, so it is marked and stored here but not sent back.
void CatXRiding::SetCameraFromScreenApp(int camera) {
    screenAppCamera = camera;
    Log::Info("CatXRiding: camera from the Screen App " + std::to_string(camera));
    SetCameraButton(camera);
}

void CatXRiding::OpenCameraMenu() {
    ClickCancelEndRideButton();
    if (PageManager* pm = PageManager::instance) pm->JumpToPage("10", "2");
}

// --- On-screen elements and name tags ----------------------------------------------------------

int CatXRiding::GuiElementOf(int idx) {
    // The toggles stand in another order than the element numbers that are sent. Toggle 1 is
    // element 2 and toggle 3 is element 4; toggle 0 stands for all of them and has no element, so
    // it gives -1.
    static constexpr int kElements[] = {2, 0, 4, 1, 3, 5};
    return idx >= 1 && idx <= 6 ? kElements[idx - 1] : -1;
}

void CatXRiding::OpenGuiMenu() {
    Settings* s = StoredSettings(*this);
    // Set from code: the handler would send the setting back to the Screen App.
    if (Dropdown* dropdown = nameTagDropdown.Get())
        dropdown->SetValueWithoutNotify(s ? s->GetInt("nametag", 1) : 1);
    if (Slider* smooth = guiSmoothSlider.Get())
        smooth->SetValueWithoutNotify(static_cast<float>(SensorManager::powerSmooth));
    if (Text* label = powerSmoothLabel.Get()) SetText(guiSmoothLabel, label->text);
    ClickCancelEndRideButton();
    if (PageManager* pm = PageManager::instance) pm->JumpToPage("10", "3");
}

void CatXRiding::SetNameTag() {
    const Dropdown* dropdown = nameTagDropdown.Get();
    if (!dropdown) return;
    const int value = dropdown->Value();
    if (Settings* s = StoredSettings(*this)) {
        s->SetInt("nametag", value);
        s->Save();
    }
    if (MobileGateway* gateway = Gateway()) gateway->SendNameTagSetting(value);
}

// Brings the toggles in line with the settings without sending anything. Missing keys are written
// with their defaults: 0 for the hide-all toggle and 1, shown, for the others.
void CatXRiding::RefreshGuiSettings() {
    Settings* s = StoredSettings(*this);
    if (!s) return;
    const auto toggle = [this](int i, bool on) {
        if (i < static_cast<int>(guiToggles.size()))
            if (Toggle* t = guiToggles[static_cast<std::size_t>(i)].Get())
                t->SetIsOnWithoutNotify(on);
    };
    if (!s->HasKey("gui_set0")) s->SetInt("gui_set0", 0);
    // With hide-all on the other toggles only look off: their stored values stay, so they come
    // back once hide-all is cleared.
    if (s->GetInt("gui_set0", 0) == 1) {
        for (int i = 1; i < kGuiToggleCount; ++i) toggle(i, false);
        toggle(0, true);
        return;
    }
    toggle(0, false);
    for (int i = 1; i < kGuiToggleCount; ++i) {
        const std::string key = "gui_set" + std::to_string(i);
        if (!s->HasKey(key)) s->SetInt(key, 1);
        toggle(i, s->GetInt(key, 1) == 1);
    }
}

// Index 0 is hide-all, the rest are single elements. The toggle has already changed when this
// runs, so its new state is read, stored and then sent.
void CatXRiding::ClickToggleGui(int idx) {
    if (idx < 0 || idx >= kGuiToggleCount) return;
    Settings* s = StoredSettings(*this);
    const Toggle* clicked = idx < static_cast<int>(guiToggles.size())
                                ? guiToggles[static_cast<std::size_t>(idx)].Get()
                                : nullptr;
    if (!s || !clicked) return;
    // A single choice and hide-all exclude each other, so touching an element clears hide-all in
    // both the toggle and the setting.
    if (idx > 0) {
        if (Toggle* all = guiToggles.empty() ? nullptr : guiToggles[0].Get())
            all->SetIsOnWithoutNotify(false);
        s->SetInt("gui_set0", 0);
    }
    s->SetInt("gui_set" + std::to_string(idx), clicked->IsOn() ? 1 : 0);
    s->Save();
    // Hide-all changes the whole row. RefreshGuiSettings must run first, because
    // SendGuiVisibilities reads the toggles it has just set.
    if (idx == 0) {
        RefreshGuiSettings();
        SendGuiVisibilities();
    } else if (MobileGateway* gateway = Gateway()) {
        gateway->SendGuiElementVisibility(GuiElementOf(idx), clicked->IsOn());
    }
}

void CatXRiding::SendGuiVisibilities() {
    MobileGateway* gateway = Gateway();
    if (!gateway) return;
    Settings* s = StoredSettings(*this);
    const bool hideAll = s && s->GetInt("gui_set0", 0) == 1;
    for (int i = 1; i < kGuiToggleCount; ++i) {
        // The toggles once the display page exists; the stored settings before.
        const Toggle* t = i < static_cast<int>(guiToggles.size())
                              ? guiToggles[static_cast<std::size_t>(i)].Get()
                              : nullptr;
        // Before the toggles exist, a stored gui_set3 of 0 hides element 4, hide-all hides each
        // element, and with no settings at all each one is shown.
        const bool shown =
            t ? t->IsOn() : !hideAll && (!s || s->GetInt("gui_set" + std::to_string(i), 1) == 1);
        gateway->SendGuiElementVisibility(GuiElementOf(i), shown);
    }
}

// --- Trainer intensity --------------------------------------------------------------------------

void CatXRiding::SetTrainerSlider(float v) {
    // Without notify, since the slider's own handler leads back here through
    // OnTrainerSlidervalueChange.
    if (Slider* slider = trainerSlider.Get()) slider->SetValueWithoutNotify(v);
    SetText(trainerSliderLabel, std::to_string(std::lround(v)) + " %");
    if (Settings* s = StoredSettings(*this)) s->SetFloat(SensorManager::kTrainerIntensity, v);
    SensorManager::feedbackIntensity = v;
    // One command once the rider lets go, not one per step of the drag.
    CancelInvoke(kTrainerFeedback);
    Invoke(kTrainerFeedback, kTrainerFeedbackDelay, [this] { SendTrainerFeedback(); });
}

void CatXRiding::OnTrainerSlidervalueChange() {
    if (Slider* slider = trainerSlider.Get()) SetTrainerSlider(slider->Value());
}

// Sends the stored intensity as a whole percent, for example 72.6 as 73, and 100 when nothing is
// stored. With nobody logged in nothing is sent.
void CatXRiding::SendTrainerFeedback() {
    if (!LoggedIn()) return;
    Settings* s = StoredSettings(*this);
    const float stored = s ? s->GetFloat(SensorManager::kTrainerIntensity, 100) : 100;
    if (MobileGateway* gateway = Gateway())
        gateway->SetFeedbackIntensity(static_cast<int>(std::lround(stored)));
}

// --- Turn, wave, elimination view, sub-pages ---------------------------------------------------

void CatXRiding::TurnAround() {
    ClickCancelEndRideButton();
    // turning_ holds from the tap to the end of the window, so repeated taps cannot start a second
    // routine whose listener would replace the first token.
    if (!CanTurnAround() || turning_) return;
    turning_ = true;
    StartCoroutine(TurnRoutine(), kTurn);
}

// Waits out the delay, then listens for client statuses during the window. OnTurnStatus sends the
// turn on the first fitting one; if none comes, the window closes and no turn is sent.
Routine CatXRiding::TurnRoutine() {
    Log::Info("Start turning!");
    turnSent_ = false;
    co_await Wait(kTurnDelay);
    Ref<CatXRiding> self(this);
    turnStatusToken_ = MobileGateway::OnReceveicedClientStatusEvent.Add([self](const auto& status) {
        if (CatXRiding* me = self.Get()) me->OnTurnStatus(status.payload.screen_id);
    });
    co_await Wait(kTurnWindow);
    Log::Info("Finished turning!");
    if (turnStatusToken_) MobileGateway::OnReceveicedClientStatusEvent.Remove(*turnStatusToken_);
    turnStatusToken_.reset();
    turning_ = false;
}

// Acts on statuses in the window until one turn has gone out. A status from a Screen App that is
// not registered, or a missing login or link, leaves the listener in place for the next one.
void CatXRiding::OnTurnStatus(const std::string& screenId) {
    if (!turnStatusToken_ || turnSent_) return;
    Log::Info("received screen app connection proof!");
    // Proof that the Screen App the turn is for is still there.
    ScreenManager* screens = ScreenManager::instance;
    if (!screens || !screens->registeredScreenApps.contains(screenId)) return;
    const LoginManager* login = LoginManager::instance;
    CoreCommunicator::TCP* link = RoadLink();
    if (!login || !login->loggedInUserInfo || !link) return;
    Log::Info("Turning around!");
    link->TurnAround(login->loggedInUserInfo->token, login->loggedInUserInfo->uuid);
    turnSent_ = true;
    MobileGateway::OnReceveicedClientStatusEvent.Remove(*turnStatusToken_);
}

void CatXRiding::Wave() {
    ClickCancelEndRideButton();
    if (CoreCommunicator::TCP* link = RoadLink()) link->SendChat("/wave");
}

// The message is a bare toggle and does not say which view is meant; followLast keeps track on
// this side for the label.
void CatXRiding::SwitchElimView() {
    if (followLast) {
        SetText(followLabel, "FOLLOW RACE");
        followLast = false;
    } else {
        SetText(followLabel, "FOLLOW ME");
        followLast = true;
    }
    if (MobileGateway* gateway = Gateway()) gateway->SendNav("ToggleEliminationView", "");
}

void CatXRiding::OpenChat() {
    SensorManager* sensors = Sensors();
    if (!sensors || !sensors->connectedRoadInfo) return;
    ClickCancelEndRideButton();
    if (PageManager* pm = PageManager::instance) pm->JumpToPage("10", "4");
}

void CatXRiding::OpenFeedback() {
    ClickCancelEndRideButton();
    if (PageManager* pm = PageManager::instance) pm->JumpToPage("10", "5");
    if (ScrollRect* scroll = feedbackScroll.Get()) scroll->SetVerticalNormalizedPosition(1);
}

// Number 0 is the front page, 9 and 13 are topics and the others articles, so 4 ends in
// /articles/4 and 9 in /topics/9.
std::string CatXRiding::DefaultHelpAddress(int nr) {
    constexpr const char* kPortal = "https://support.nolvi.app/hc/en-us";
    if (nr == 0) return kPortal;
    if (nr == 9 || nr == 13) return std::string(kPortal) + "/topics/" + std::to_string(nr);
    return std::string(kPortal) + "/articles/" + std::to_string(nr);
}

void CatXRiding::OpenFeedbackWeb(int nr) {
    if (nr < 0 || nr >= kHelpPageCount) return;
    Settings* s = StoredSettings(*this);
    const std::string key = "helpurl" + std::to_string(nr);
    const std::string address = s ? s->GetString(key, DefaultHelpAddress(nr)) : "";
    // A stored address is outside text: only a web page goes to the browser.
    if (!url::IsWebAddress(address)) {
        Log::Warning("CatXRiding: help page " + std::to_string(nr) + " is no web address");
        return;
    }
    if (auto& browser = GetEngine().GetPlatform().browser) browser->Open(address);
}

// --- Sensor buttons and panels -----------------------------------------------------------------

std::string CatXRiding::SensorPanelTitle(int n) {
    // The index is that of the sensor buttons: 0 power, 1 cadence, 2 heart rate, 3 trainer. The
    // click handlers pass these numbers as literals, so the order must not be changed here alone.
    static constexpr const char* kTitles[] = {"POWER METERS / TRAINERS", "CADENCE SENSORS",
                                              "HEART RATE MONITORS", "SMART TRAINERS"};
    return n >= 0 && n < kSensorButtonCount ? kTitles[n] : "";
}

void CatXRiding::ShowLists(bool power, bool cadence, bool hr) {
    ShowAll(powerList, power);
    ShowAll(cadenceList, cadence);
    ShowAll(hrList, hr);
}

// Stops the scan as well; CloseSensorButtonClick alone only changes what is shown.
void CatXRiding::CloseSensorPanel() {
    if (SensorManager* sensors = Sensors()) sensors->StopScan();
    CloseSensorButtonClick();
}

void CatXRiding::OnPowerButtonClick() {
    ClickCancelEndRideButton();
    if (sensorButtonIndex_ == 0 && !trainerActive) {
        CloseSensorPanel();
        return;
    }
    if (MobileGateway* gateway = Gateway()) gateway->RequestLocalSensorScan("power");
    if (SensorManager* sensors = Sensors()) {
        sensors->ShowPowerMetersinList();
        sensors->ScanforPowerAndTrainers();
    }
    ShowLists(true, false, false);
    trainerActive = false;
    SelectSensorButton(0);
    Show(trainerSettings, false);
    Show(powerSettings, true);
}

// Trainers have no list of their own: they use the power list with the power meters hidden.
// trainerActive marks this use, and a tap while it is set closes the panel.
void CatXRiding::OnTrainerButtonClick() {
    ClickCancelEndRideButton();
    if (trainerActive) {
        CloseSensorPanel();
        return;
    }
    SensorManager* sensors = Sensors();
    if (sensors) sensors->HidePowerMetersinList();
    trainerActive = true;
    if (MobileGateway* gateway = Gateway()) gateway->RequestLocalSensorScan("power");
    if (sensors) sensors->ScanforPowerAndTrainers();
    ShowLists(true, false, false);
    SelectSensorButton(3);
    Show(trainerSettings, true);
    Show(powerSettings, false);
}

void CatXRiding::OnCadenceButtonClick() {
    ClickCancelEndRideButton();
    if (sensorButtonIndex_ == 1) {
        CloseSensorPanel();
        return;
    }
    if (MobileGateway* gateway = Gateway()) gateway->RequestLocalSensorScan("cadence");
    if (SensorManager* sensors = Sensors()) sensors->ScanForCadence();
    ShowLists(false, true, false);
    // Cleared here as well, or the trainer button would take its next tap for a closing one.
    trainerActive = false;
    SelectSensorButton(1);
    Show(trainerSettings, false);
    Show(powerSettings, false);
}

void CatXRiding::OnHRButtonClick() {
    ClickCancelEndRideButton();
    if (sensorButtonIndex_ == 2) {
        CloseSensorPanel();
        return;
    }
    if (MobileGateway* gateway = Gateway()) gateway->RequestLocalSensorScan("hr");
    if (SensorManager* sensors = Sensors()) sensors->ScanForHR();
    ShowLists(false, false, true);
    trainerActive = false;
    SelectSensorButton(2);
    Show(trainerSettings, false);
    Show(powerSettings, false);
}

// First resets the row, with no button highlighted and the default title, then highlights n. A
// negative n, or one beyond the buttons, means no choice and stops after the reset, without hiding
// the panel.
void CatXRiding::SelectSensorButton(int n) {
    Show(sensorHint, false);
    for (int i = 0; i < kSensorButtonCount; ++i) {
        if (i < static_cast<int>(sensorButtonBackgrounds.size()))
            Show(sensorButtonBackgrounds[static_cast<std::size_t>(i)], false);
        if (i < static_cast<int>(sensorButtonValues.size()))
            if (Text* value = sensorButtonValues[static_cast<std::size_t>(i)].Get())
                value->color = sensorValueColor;
    }
    // The panel is the page's lower part, below the ride: without a choice it lists every
    // sensor under its own heading.
    SetText(sensorPanelTitle, sensorPanelDefaultTitle);
    sensorButtonIndex_ = n < kSensorButtonCount ? n : -1;
    if (sensorButtonIndex_ < 0) return;
    const auto at = static_cast<std::size_t>(n);
    if (at < sensorButtonBackgrounds.size()) Show(sensorButtonBackgrounds[at], true);
    if (at < sensorButtonValues.size())
        if (Text* value = sensorButtonValues[at].Get()) value->color = sensorValueSelectedColor;
    Show(sensorPanel, true);
    SetText(sensorPanelTitle, SensorPanelTitle(n));
    // The list lies below the ride's figures: bring it up.
    if (ScrollRect* scroll = pageScroll.Get()) scroll->SetVerticalNormalizedPosition(0);
}

void CatXRiding::CloseAllPanels() {
    SelectSensorButton(-1);
    ShowAll(allPanels, false);
}

void CatXRiding::OpenDefaultPanels() {
    SelectSensorButton(-1);
    ShowAll(defaultPanels, true);
}

// The order matters: allPanels are hidden first, so a panel that is also a default one ends up
// shown.
void CatXRiding::CloseSensorButtonClick() {
    ShowLists(false, false, false);
    trainerActive = false;
    CloseAllPanels();
    OpenDefaultPanels();
}

void CatXRiding::MoveSensorsBtnToHome() {
    auto panel = sensorButtonPanel.lock();
    auto home = homeSensorHolder.lock();
    if (!panel || !home) return;
    // Read before the move, because afterwards the index would be the place under the new parent.
    // OnHomeOpen uses it to put the panel back.
    sensorButtonSibling_ = panel->SiblingIndex();
    panel->SetParent(home.get());
}

void CatXRiding::OnHomeOpen() {
    auto panel = sensorButtonPanel.lock();
    auto holder = sensorButtonHolder.lock();
    if (panel && holder && panel->Parent() != holder.get()) {
        panel->SetParent(holder.get());
        // Back in its place: the controls laid over it stay in front.
        panel->SetSiblingIndex(sensorButtonSibling_);
    }
    if (MobileGateway* gateway = Gateway()) gateway->SendNav("Riding", "");
    ClickCancelEndRideButton();
    const RideManager* rides = RideManager::instance;
    const bool ownRider = rides && rides->myLatestRiderData;
    Settings* s = StoredSettings(*this);
    const bool remembered =
        s && (s->HasKey(SensorManager::kPrefPower) || s->HasKey(SensorManager::kPrefTrainer));
    Show(sensorHint, !ownRider && !remembered);
}

void CatXRiding::SetScanMsg(const std::string& msg, bool spinner) {
    if (msg.empty()) {
        Show(scanLabel, false);
        Show(scanSpinner, false);
        return;
    }
    if (auto label = scanLabel.lock()) {
        if (auto* text = label->GetComponentInChildren<Text>(true)) text->text = msg;
        label->SetActive(true);
    }
    Show(scanSpinner, spinner);
}

void CatXRiding::ShowSensorUI() {
    if (PageManager* pm = PageManager::instance) pm->JumpToPage("10", "0");
    if (MobileGateway* gateway = Gateway()) gateway->RequestLocalSensorScan("power");
    if (SensorManager* sensors = Sensors()) {
        sensors->ShowPowerMetersinList();
        sensors->ScanAndConnect();
    }
    ShowLists(true, false, false);
    trainerActive = false;
    // The power list is the power button's choice: a tap on it closes the list again.
    SelectSensorButton(0);
    Show(trainerSettings, false);
    Show(powerSettings, true);
}

// --- Chat keyboard ------------------------------------------------------------------------------

void CatXRiding::ChatKeyboardStep() {
    // typing remembers the state of the last step, so the layout changes only when the keyboard
    // appears or goes. In between, a step only keeps the chat at its end.
    PageManager* pm = PageManager::instance;
    const MAPage* current =
        pm && pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
    if (!current || current->category != "10") return;
    const auto& device = GetEngine().GetPlatform().device;
    const bool keyboard = device && device->KeyboardVisible();
    const auto spacer = [this](float height) {
        if (auto node = keyboardSpacer.lock()) node->sizeDelta.y = height;
    };
    const auto input = [this](float alpha) {
        if (auto node = chatInput.lock())
            if (auto* group = node->GetComponent<CanvasGroup>()) group->alpha = alpha;
    };
    const auto bottom = [this] {
        if (ScrollRect* scroll = chatScroll.Get()) scroll->SetVerticalNormalizedPosition(0);
    };
    if (keyboard && !typing) {
        typing = true;
        spacer(kKeyboardSpacerHeight);
        bottom();
        input(0);
    } else if (keyboard) {
        bottom();
    } else if (typing) {
        bottom();
        typing = false;
        spacer(0);
        input(1);
    }
}

// --- Life cycle ---------------------------------------------------------------------------------

void CatXRiding::StartControls() {
    Settings* s = StoredSettings(*this);
    const float intensity = s ? s->GetFloat(SensorManager::kTrainerIntensity, 100) : 100;
    // The stored value is what the Screen App already has: nothing is sent.
    if (Slider* slider = trainerSlider.Get()) slider->SetValueWithoutNotify(intensity);
    SetText(trainerSliderLabel, std::to_string(std::lround(intensity)) + " %");
    SensorManager::feedbackIntensity = intensity;
    ShowLists(false, false, false);
    CloseAllPanels();
    OpenDefaultPanels();
    // Marked through SelectCameraButton, since SetCameraButton would write the same camera back to
    // the settings.
    const int camera = StoredCamera();
    for (int i = 0; i < static_cast<int>(cameraButtons.size()); ++i)
        SelectCameraButton(i, i == camera);
}

void CatXRiding::OnDisable() {
    // An open request is ended as failed, so the buttons are not left locked and its timer and
    // listener are gone.
    if (cameraStatusToken_) ResetCameraChangeCall(false);
    if (turnStatusToken_) MobileGateway::OnReceveicedClientStatusEvent.Remove(*turnStatusToken_);
    turnStatusToken_.reset();
    // A stopped routine does not reach its own last lines, so its listener and turning_ are
    // cleared here. With turning_ left true, TurnAround would refuse each later tap.
    StopCoroutine(kTurn);
    turning_ = false;
    CloseSensorButtonClick();
}

}  // namespace nolvi
