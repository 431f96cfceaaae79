#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/Scenes.h"
#include "link/Chat.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ride/CatXRiding.h"
#include "sensors/SensorManager.h"

namespace nolvi {

// With a workout loaded, riding selects the workouts item of the menu.
const PageTable& CatXRiding::Table() {
    static const PageTable table = {
        {.category = "10", .id = "0", .title = "Riding", .useBackButton = true, .menu = {1, 6}},
        {.category = "10",
         .id = "1",
         .title = "Ride summary",
         .useBackButton = true,
         .menu = {1, 6}},
    };
    return table;
}

namespace {

// One row of a sensor list: name, type, status, last data, trouble, busy wheel and logos.
NodePtr BuildSensorRowTemplate(Node& parent) {
    NodePtr row = ui::Anchored(parent, "SensorRowTemplate", {0.5f, 0}, {0, 0}, {1000, 150});
    row->AddComponent<Image>().color = theme::kSurface;
    row->AddComponent<Button>();
    row->AddComponent<SensorMenuItem>();
    auto text = [&](const char* name, Vec2 pos, Vec2 size, const theme::TextStyle& style,
                    TextAlign align) {
        NodePtr n = ui::Anchored(*row, name, {0, 0.5f}, pos, size);
        ui::Label(*n, "", style).alignment = align;
    };
    text("Name", {400, -40}, {480, 60}, theme::kBodyText, TextAlign::Left);
    text("Type", {330, 30}, {340, 50}, theme::kSecondaryText, TextAlign::Left);
    text("Status", {800, -40}, {300, 60}, theme::kSecondaryText, TextAlign::Right);
    text("Data", {740, 30}, {460, 50}, theme::kSecondaryText, TextAlign::Right);
    text("Trouble", {560, 58}, {800, 30}, theme::kSecondaryText, TextAlign::Left);
    auto glyph = [&](const char* name, const char* sprite, float x, Color color) {
        auto& image = ui::Anchored(*row, name, {0, 0.5f}, {x, 0}, {56, 56})->AddComponent<Image>();
        image.sprite = sprite;
        image.color = color;
    };
    glyph("MobileLogo", "link", 40, theme::kTextDim);
    glyph("BleLogo", "bluetooth", 100, theme::kText);
    glyph("ScreenLogo", "tv", 40, theme::kTextDim);
    glyph("AntLogo", "wifi", 100, theme::kText);
    glyph("DirconLogo", "cast", 100, theme::kText);
    glyph("FakeLogo", "star", 100, theme::kAccent);
    glyph("ScanWheel", "refresh", 960, theme::kAccent);
    NodePtr edge = ui::Anchored(*row, "Selected", {0, 0.5f}, {4, 0}, {8, 150});
    edge->AddComponent<Image>().color = theme::kAccent;
    edge->SetActive(false);
    row->SetActive(false);
    return row;
}

// A slider with its fill and handle, minimum at the left.
Slider& MakeSlider(Node& parent, const char* name, Vec2 pos, float min, float max) {
    NodePtr node = ui::Anchored(parent, name, {0.5f, 0}, pos, {900, 120});
    auto& track = node->AddComponent<Image>();
    track.color = theme::kToggleOff;
    NodePtr fill = ui::Stretched(*node, "Fill");
    fill->AddComponent<Image>().color = theme::kAccent;
    NodePtr handle = ui::Anchored(*node, "Handle", {0, 0.5f}, {0, 0}, {60, 120});
    handle->AddComponent<Image>().color = theme::kText;
    auto& slider = node->AddComponent<Slider>();
    slider.minValue = min;
    slider.maxValue = max;
    slider.fillRect = fill->Weak();
    slider.handleRect = handle->Weak();
    return slider;
}

// Sensors/TrainerSelectPanel: the power curve and wheel size of a virtual-power setup. The
// curves offered are generic resistance levels of a wheel-on trainer.
void BuildTrainerSelectPanel(Node& panel, SensorManager& manager) {
    NodePtr box = ui::Anchored(panel, "TrainerSelectPanel", {0.5f, 0}, {0, 500}, {1000, 900});
    box->AddComponent<Image>().color = theme::kSurface;
    NodePtr title = ui::Anchored(*box, "Title", {0.5f, 0}, {0, 80}, {900, 80});
    ui::Label(*title, "Trainer power curve", theme::kHeadingText);
    NodePtr wheel = ui::Anchored(*box, "WheelSize", {0.5f, 0}, {0, 220}, {900, 120});
    wheel->AddComponent<Image>().color = theme::kSurfaceRaised;
    NodePtr caption = ui::Anchored(*wheel, "Caption", {0.5f, 0.5f}, {0, 0}, {860, 100});
    ui::Label(*caption, "", theme::kBodyText);
    auto& dropdown = wheel->AddComponent<Dropdown>();
    dropdown.options = {"700x23C", "700x25C", "700x28C", "700x32C", "29 inch", "26 inch"};
    dropdown.captionText = caption->Weak();
    manager.wheelSizeDropdown = wheel->Weak();
    Ref<SensorManager> self(&manager);
    for (int curve = 1; curve <= 4; ++curve) {
        NodePtr b = ui::MakeButton(*box, "PowerCurve" + std::to_string(curve), {0.5f, 0},
                                   {0, 240.0f + 140.0f * static_cast<float>(curve)}, {900, 120},
                                   "Curve " + std::to_string(curve), theme::kSecondaryButton);
        b->GetComponent<Button>()->onClick.Add([self, curve] {
            if (SensorManager* m = self.Get()) m->SelectTrainerSelectPanel(curve);
        });
    }
    box->SetActive(false);
    manager.trainerSelectPanel = box->Weak();
}

// Sensors/SlopeDebugPanel: the developer override of slope and ERG target; a hidden developer
// code shows it.
void BuildSlopeDebugPanel(Node& panel, SensorManager& manager) {
    NodePtr box = ui::Anchored(panel, "SlopeDebugPanel", {0.5f, 0}, {0, 900}, {1000, 560});
    box->AddComponent<Image>().color = theme::kSurface;
    auto toggle = [&](const char* name, const char* text, float x) {
        NodePtr label = ui::Anchored(*box, std::string(name) + "Label", {0, 0}, {x, 80}, {260, 80});
        ui::Label(*label, text, theme::kBodyText).alignment = TextAlign::Left;
        return ui::MakeToggle(*box, name, {0, 0}, {x + 240, 80}).GetNode().Weak();
    };
    manager.forceSlope = toggle("forceSlope", "Slope", 150);
    manager.forceTarget = toggle("forceTarget", "Target", 600);
    Slider& slopeSlider = MakeSlider(*box, "slopeDebugSlider", {0, 240}, -20, 20);
    Slider& ergSlider = MakeSlider(*box, "ergDebugSlider", {0, 240}, 0, 600);
    ergSlider.wholeNumbers = true;
    slopeSlider.GetNode().SetActive(false);
    ergSlider.GetNode().SetActive(false);
    manager.slopeDebugSlider = slopeSlider.GetNode().Weak();
    manager.ergDebugSlider = ergSlider.GetNode().Weak();
    NodePtr label = ui::Anchored(*box, "slopeDebugLabel", {0.5f, 0}, {0, 400}, {900, 80});
    ui::Label(*label, "", theme::kBodyText);
    manager.slopeDebugLabel = label->Weak();
    box->SetActive(false);
    manager.slopeDebugPanel = box->Weak();
}

// Pages/10-0/Sensors: the scan message and the power, cadence and heart-rate lists; the
// registry itself sits under MobileAPP.
void BuildSensorPanel(MAPage& page, Node& mobileApp, CatXRiding& riding) {
    NodePtr panel = ui::Anchored(page.GetNode(), "Sensors", {0.5f, 0}, {0, 1362}, {1080, 1115});
    NodePtr scanLabel = ui::Anchored(*panel, "ScanLabel", {1, 0}, {-330, 65}, {440, 60});
    ui::Label(*scanLabel, "", theme::kSecondaryText).alignment = TextAlign::Right;
    scanLabel->SetActive(false);
    NodePtr spinner = ui::Anchored(*panel, "ScanSpinner", {1, 0}, {-60, 65}, {60, 60});
    auto& wheel = spinner->AddComponent<Image>();
    wheel.sprite = "refresh";
    wheel.color = theme::kAccent;
    spinner->SetActive(false);
    riding.scanLabel = scanLabel->Weak();
    riding.scanSpinner = spinner->Weak();

    NodePtr managerNode = mobileApp.AddChild("SensorManager");
    auto& manager = managerNode->AddComponent<SensorManager>();
    manager.UDP = &managerNode->AddComponent<MobileUDP>();
    manager.TCP = &managerNode->AddComponent<MobileTCP>();
    ui::Anchored(page.GetNode(), "Chat", {0.5f, 0}, {0, 0}, {0, 0})->AddComponent<Chat>();
    auto list = [&](const char* heading, const char* name, float y) {
        NodePtr title =
            ui::Anchored(*panel, std::string(name) + "Title", {0.5f, 0}, {0, y}, {1000, 50});
        ui::Label(*title, heading, theme::kHeadingText).alignment = TextAlign::Left;
        // Two rows show under each title before the next one; more scroll inside the view.
        NodePtr view =
            ui::Anchored(*panel, std::string(name) + "View", {0.5f, 0}, {0, y + 185}, {1000, 310});
        view->AddComponent<RectMask>();
        auto& scroll = view->AddComponent<ScrollRect>();
        scroll.horizontal = false;
        NodePtr rows = ui::Column(*view, name, {0.5f, 0}, {0, 0}, {1000, 310}, 10);
        rows->pivot = {0.5f, 0};
        rows->GetComponent<VerticalLayoutGroup>()->fitToChildren = true;
        scroll.content = rows->Weak();
        return rows;
    };
    manager.powerListContent = list("Power and trainers", "PowerList", 65)->Weak();
    manager.cadenceListContent = list("Cadence", "CadenceList", 437)->Weak();
    manager.hrListContent = list("Heart rate", "HrList", 809)->Weak();
    manager.itemPrefab = BuildSensorRowTemplate(*panel)->Weak();

    NodePtr status = ui::Anchored(*panel, "StatusLabel", {0, 0}, {650, 15}, {600, 30});
    ui::Label(*status, "", theme::kSecondaryText).alignment = TextAlign::Left;
    manager.statusLabel = status->Weak();
    BuildTrainerSelectPanel(*panel, manager);
    BuildSlopeDebugPanel(*panel, manager);
}

// Pages/10-0/RideHeader: flag, road name and status. Pages/10-0/LiveValues: power (with its
// smoothing), cadence, heart rate and slope in large figures. Pages/10-0/Smoothing: the power
// smoothing slider. Pages/10-0/RidingArea: the ride's buttons, shown while a ride runs.
void BuildRideView(Node& page, CatXRiding& riding) {
    NodePtr background = ui::Stretched(page, "Background");
    auto& image = background->AddComponent<Image>();
    image.color = theme::kBackground;
    riding.backgroundImage = &image;
    background->SetAsFirstSibling();

    NodePtr header = ui::Anchored(page, "RideHeader", {0.5f, 0}, {0, 325}, {1000, 90});
    NodePtr flag = ui::Anchored(*header, "Flag", {0, 0.5f}, {40, 0}, {72, 54});
    flag->AddComponent<Image>();
    flag->SetActive(false);
    riding.flag = flag->Weak();
    NodePtr name = ui::Anchored(*header, "RoadName", {0, 0.5f}, {400, 0}, {600, 90});
    auto& nameText = ui::Label(*name, "", theme::kHeadingText);
    nameText.alignment = TextAlign::Left;
    riding.roadNameLabel = &nameText;
    NodePtr status = ui::Anchored(*header, "Status", {1, 0.5f}, {-140, 0}, {280, 70});
    auto& statusText = ui::Label(*status, "", {theme::kCaptionSize, theme::kAccent, true});
    statusText.alignment = TextAlign::Right;
    riding.statusLabel = &statusText;

    NodePtr values = ui::Row(page, "LiveValues", {0.5f, 0}, {0, 475}, {1000, 190}, theme::kGap);
    auto tile = [&](const char* tileName, const char* caption, const char* unit) -> Text& {
        NodePtr t = ui::Anchored(*values, tileName, {0, 0}, {0, 0}, {235, 190});
        t->AddComponent<Image>().color = theme::kSurface;
        NodePtr c = ui::Anchored(*t, "Caption", {0.5f, 0}, {0, 30}, {215, 40});
        ui::Label(*c, caption, theme::kSecondaryText);
        NodePtr v = ui::Anchored(*t, "Value", {0.5f, 0.5f}, {0, 5}, {225, 100});
        auto& value = ui::Label(*v, "-", {88, theme::kText, true});
        NodePtr u = ui::Anchored(*t, "Unit", {0.5f, 1}, {0, -28}, {215, 40});
        ui::Label(*u, unit, {theme::kSmallSize, theme::kTextDim});
        return value;
    };
    riding.powerLabel = &tile("Power", "POWER", "W");
    riding.cadenceLabel = &tile("Cadence", "CADENCE", "rpm");
    riding.hrLabel = &tile("HeartRate", "HEART RATE", "bpm");
    riding.slopeLabel = &tile("Slope", "SLOPE", "grade");

    NodePtr smoothing = ui::Anchored(page, "Smoothing", {0.5f, 0}, {0, 630}, {1000, 100});
    NodePtr smoothCaption = ui::Anchored(*smoothing, "Caption", {0, 0.5f}, {130, 0}, {260, 60});
    ui::Label(*smoothCaption, "Power", theme::kBodyText).alignment = TextAlign::Left;
    NodePtr smoothLabel = ui::Anchored(*smoothing, "Mode", {1, 0.5f}, {-120, 0}, {240, 60});
    auto& modeText =
        ui::Label(*smoothLabel, "INSTANT", {theme::kCaptionSize, theme::kAccent, true});
    modeText.alignment = TextAlign::Right;
    riding.powerSmoothLabel = &modeText;
    Slider& slider = MakeSlider(*smoothing, "PowerSmoothSlider", {0, 60}, 0, 2);
    Node& track = slider.GetNode();
    track.anchorMin = track.anchorMax = {0.5f, 0.5f};
    track.anchoredPosition = {0, 0};
    track.sizeDelta = {460, 80};
    // The handle as tall as the track, not the taller default of the sensor panel's sliders.
    if (auto handle = slider.handleRect.lock()) handle->sizeDelta = {36, 80};
    slider.wholeNumbers = true;
    riding.powerSmoothSlider = &slider;

    // Shown until a road is joined, where the camera choice will be.
    NodePtr placeholder =
        ui::MakeButton(page, "CameraPlaceholder", {0.5f, 0}, {0, 745}, {1000, 120},
                       "Waiting for the ride", theme::kSecondaryButton);
    placeholder->GetComponent<Button>()->interactable = false;
    riding.placeholderButton = placeholder->Weak();
}

// Pages/10-0/RidingArea/Controls: end ride, ERG, turn around and look behind.
void BuildRideControls(Node& ridingArea, CatXRiding& riding) {
    NodePtr blocker = ui::Anchored(ridingArea, "Blocker", {0.5f, 0}, {0, 805}, {1000, 10});
    ui::Label(*blocker, "", theme::kSecondaryText);
    blocker->SetActive(false);
    riding.blockerLabel = blocker->Weak();
    NodePtr controls = ui::Row(ridingArea, "Controls", {0.5f, 0}, {0, 745}, {1000, 120});
    auto button = [&](const char* name, const char* label, const theme::ButtonStyle& style) {
        NodePtr b = ui::MakeButton(*controls, name, {0, 0}, {0, 0}, {235, 120}, label, style);
        return b;
    };
    NodePtr end = button("EndRideButton", "END RIDE", theme::kPrimaryButton);
    riding.endRideButton = end->Weak();
    Ref<CatXRiding> self(&riding);
    end->GetComponent<Button>()->onClick.Add([self] {
        if (CatXRiding* r = self.Get()) r->StopApps();
    });
    riding.ergButton = button("ErgButton", "ERG", theme::kSecondaryButton)->Weak();
    riding.turnAroundButton = button("TurnAroundButton", "TURN", theme::kSecondaryButton)->Weak();
    riding.lookBehindButton =
        button("LookBehindButton", "LOOK BACK", theme::kSecondaryButton)->Weak();
    NodePtr elimination = button("EliminationButton", "ELIMINATION", theme::kSecondaryButton);
    riding.eliminationButton = elimination->Weak();
    riding.rideControls = controls->Weak();
}

}  // namespace

// Pages/10-0/RidingArea   shown while a ride runs
// Pages/10-0/Sensors      the sensor panel (MobileAPP/SensorManager keeps its rows)
void BuildCatXScene(CategoryScene& scene) {
    const auto pages = scene.AddPages(CatXRiding::Table());
    MAPage& ridePage = *CategoryScene::Find(pages, "10-0");
    auto& riding = scene.categories.AddChild("CatXRiding")->AddComponent<CatXRiding>();
    BuildRideView(ridePage.GetNode(), riding);
    NodePtr ridingArea = ui::Stretched(ridePage.GetNode(), "RidingArea");
    BuildRideControls(*ridingArea, riding);
    ridingArea->SetActive(false);
    riding.ridingArea = ridingArea->Weak();
    scene.pageManager.CatXRiding = &riding;
    BuildSensorPanel(ridePage, *scene.categories.Parent(), riding);
}

}  // namespace nolvi
