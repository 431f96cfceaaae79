#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/Scenes.h"
#include "link/Chat.h"
#include "platform/Engine.h"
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
#include "ride/CatXSceneParts.h"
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
        {.category = "10", .id = "2", .title = "Cameras", .useBackButton = true, .menu = {1, 6}},
        {.category = "10", .id = "3", .title = "Display", .useBackButton = true, .menu = {1, 6}},
        {.category = "10", .id = "4", .title = "Ride chat", .useBackButton = true, .menu = {1, 6}},
        {.category = "10", .id = "5", .title = "Feedback", .useBackButton = true, .menu = {1, 6}},
    };
    return table;
}

namespace riding_scene {

// A child placed by its rectangle from the parent's top-left corner.
NodePtr Place(Node& parent, const std::string& name, Rect r) {
    NodePtr n = parent.AddChild(name);
    n->SetTopLeftRect(r);
    return n;
}

Text& TextAt(Node& parent, const std::string& name, Rect r, const std::string& text,
             const theme::TextStyle& style, TextAlign align) {
    auto& label = ui::Label(*Place(parent, name, r), text, style);
    label.alignment = align;
    return label;
}

// A slider as riders know it: a thin track with its filled part and a round handle that stays
// within the track's ends, over a touch area of the full control height.
Slider& MakeSlider(Node& parent, const char* name, Rect r, float min, float max) {
    const theme::SliderStyle& style = theme::kSlider;
    NodePtr node = Place(parent, name, {r.x, r.y, r.w, style.height});
    node->AddComponent<Image>().color = Color{0, 0, 0, 0};  // takes the touch, draws nothing
    const float inset = style.handleSize / 2;
    NodePtr track = ui::Anchored(*node, "Track", {0.5f, 0.5f}, {0, 0}, {r.w, style.trackHeight});
    auto& trackImage = track->AddComponent<Image>();
    trackImage.color = style.track;
    trackImage.raycastTarget = false;
    // The fill ends under the handle's centre, so both start and end inside the track.
    NodePtr fillArea = ui::Stretched(*node, "FillArea");
    fillArea->anchorMin = {0, 0.5f};
    fillArea->anchorMax = {1, 0.5f};
    fillArea->sizeDelta = {-2 * inset, style.trackHeight};
    NodePtr fill = ui::Stretched(*fillArea, "Fill");
    // Back over the track's left end, hidden under the glyph's circle at the minimum.
    fill->sizeDelta = {0.8f * inset, 0};
    fill->anchoredPosition = {-0.4f * inset, 0};
    auto& fillImage = fill->AddComponent<Image>();
    fillImage.color = style.fill;
    fillImage.raycastTarget = false;
    NodePtr handleArea = ui::Stretched(*node, "HandleArea");
    handleArea->sizeDelta = {-2 * inset, 0};
    NodePtr handle = ui::Anchored(*handleArea, "Handle", {0, 0.5f}, {0, 0},
                                  {style.handleSize, style.handleSize});
    auto& knob = handle->AddComponent<Image>();
    knob.sprite = "lens";  // a filled circle
    knob.color = style.handle;
    knob.preserveAspect = true;
    auto& slider = node->AddComponent<Slider>();
    slider.minValue = min;
    slider.maxValue = max;
    slider.fillRect = fill->Weak();
    slider.handleRect = handle->Weak();
    return slider;
}

}  // namespace riding_scene

using namespace riding_scene;

namespace {

// The page scrolls: its first screen is the ride, the sensor lists lie below it.
constexpr float kRideScreenHeight = 1800;
constexpr float kWidth = Engine::kCanvasWidth - 2 * theme::kMargin;  // a full-width card
constexpr float kHalfWidth = (kWidth - theme::kGap) / 2;
constexpr float kRowHeight = 200;
constexpr float kRideListHeight = 760;
constexpr float kMoreControlsHeight = 400;
constexpr float kRideExtrasHeight =
    kRideListHeight + theme::kGap + kMoreControlsHeight + theme::kGap;

// One row of a sensor list: name, type, status, last data, trouble, busy wheel and logos, and
// the button that connects or disconnects it.
NodePtr BuildSensorRowTemplate(Node& parent) {
    NodePtr row = Place(parent, "SensorRowTemplate", {0, 0, kWidth, kRowHeight});
    row->AddComponent<Image>().color = theme::kSurface;
    row->AddComponent<Button>();
    row->AddComponent<SensorMenuItem>();
    constexpr float kText = 150, kTextWidth = 480;
    TextAt(*row, "Name", {kText, 16, kTextWidth, 54}, "", theme::kBodyText);
    TextAt(*row, "Type", {kText, 72, kTextWidth, 42}, "", theme::kSecondaryText);
    TextAt(*row, "Status", {kText, 116, kTextWidth, 42}, "", theme::kNotConnectedText);
    TextAt(*row, "Data", {kText, 160, kWidth - kText - theme::kGap, 34}, "",
           {theme::kSmallSize, theme::kTextDim});
    TextAt(*row, "Trouble", {kText, 160, kWidth - kText - theme::kGap, 34}, "",
           {theme::kSmallSize, theme::kTextDim});
    auto glyph = [&](const char* name, const char* sprite, float x, float y, Color color) {
        auto& image = Place(*row, name, {x, y, 56, 56})->AddComponent<Image>();
        image.sprite = sprite;
        image.color = color;
        image.raycastTarget = false;  // the row takes the touch
    };
    glyph("MobileLogo", "link", 12, 72, theme::kTextDim);
    glyph("BleLogo", "bluetooth", 72, 72, theme::kText);
    glyph("ScreenLogo", "tv", 12, 72, theme::kTextDim);
    glyph("AntLogo", "wifi", 72, 72, theme::kText);
    glyph("DirconLogo", "cast", 72, 72, theme::kText);
    glyph("FakeLogo", "star", 72, 72, theme::kAccent);
    glyph("ScanWheel", "refresh", 640, 72, theme::kAccent);
    const theme::ButtonStyle& style = theme::kRowButton;
    NodePtr button = Place(*row, "ConnectButton", {710, 40, 270, style.height});
    button->AddComponent<Image>().color = style.fill;
    button->AddComponent<Button>();
    ui::Label(*ui::Stretched(*button, "Label"), "CONNECT", style.label);
    NodePtr edge = Place(*row, "Selected", {0, 0, 8, kRowHeight});
    edge->AddComponent<Image>().color = theme::kAccent;
    edge->SetActive(false);
    row->SetActive(false);
    return row;
}

// Sensors/TrainerSelectPanel: the power curve and wheel size of a virtual-power setup. The
// curves offered are generic resistance levels of a wheel-on trainer. It lies over the page, so
// it shows wherever the page is scrolled.
void BuildTrainerSelectPanel(Node& page, SensorManager& manager) {
    NodePtr box = Place(page, "TrainerSelectPanel", {theme::kMargin, 400, kWidth, 900});
    box->AddComponent<Image>().color = theme::kSurface;
    TextAt(*box, "Title", {theme::kPadding, 40, kWidth - 2 * theme::kPadding, 80},
           "Trainer power curve", theme::kHeadingText, TextAlign::Center);
    NodePtr wheel = Place(*box, "WheelSize", {50, 160, 900, 120});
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
// code shows it. Over the page as the trainer panel.
void BuildSlopeDebugPanel(Node& page, SensorManager& manager) {
    NodePtr box = Place(page, "SlopeDebugPanel", {theme::kMargin, 1200, kWidth, 560});
    box->AddComponent<Image>().color = theme::kSurface;
    auto toggle = [&](const char* name, const char* text, float x) {
        TextAt(*box, std::string(name) + "Label", {x, 40, 220, 80}, text, theme::kBodyText);
        return ui::MakeToggle(*box, name, {0, 0}, {x + 300, 80}).GetNode().Weak();
    };
    manager.forceSlope = toggle("forceSlope", "Slope", theme::kPadding);
    manager.forceTarget = toggle("forceTarget", "Target", 520);
    const Rect sliderAt{theme::kPadding, 180, kWidth - 2 * theme::kPadding, 0};
    Slider& slopeSlider = MakeSlider(*box, "slopeDebugSlider", sliderAt, -20, 20);
    Slider& ergSlider = MakeSlider(*box, "ergDebugSlider", sliderAt, 0, 600);
    ergSlider.wholeNumbers = true;
    slopeSlider.GetNode().SetActive(false);
    ergSlider.GetNode().SetActive(false);
    manager.slopeDebugSlider = slopeSlider.GetNode().Weak();
    manager.ergDebugSlider = ergSlider.GetNode().Weak();
    manager.slopeDebugLabel =
        TextAt(*box, "slopeDebugLabel", {theme::kPadding, 360, kWidth - 2 * theme::kPadding, 80},
               "", theme::kBodyText, TextAlign::Center)
            .GetNode()
            .Weak();
    box->SetActive(false);
    manager.slopeDebugPanel = box->Weak();
}

// Content/Sensors, below the ride: the scan message, the registry's status and the power,
// cadence and heart-rate lists, each as long as its rows; the registry itself sits under
// MobileAPP.
void BuildSensorPanel(MAPage& page, Node& content, Node& mobileApp, CatXRiding& riding) {
    NodePtr panel = Place(content, "Sensors", {theme::kMargin, 0, kWidth, 0});

    // The heading names the list a sensor button opened; the scan status is on its own line.
    NodePtr header = Place(*panel, "Header", {0, 0, kWidth, 136});
    riding.sensorPanelDefaultTitle = "Sensors";
    riding.sensorPanelTitle = &TextAt(*header, "Heading", {0, 0, kWidth, 72},
                                      riding.sensorPanelDefaultTitle, theme::kTitleText);
    riding.sensorPanel = panel->Weak();
    NodePtr scanLabel = Place(*header, "ScanLabel", {0, 80, kWidth - 76, 56});
    ui::Label(*scanLabel, "", theme::kSecondaryText).alignment = TextAlign::Left;
    scanLabel->SetActive(false);
    NodePtr spinner = Place(*header, "ScanSpinner", {kWidth - 56, 80, 56, 56});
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

    // "scanning..." and the values read, two lines of the registry's status.
    manager.statusLabel =
        TextAt(*panel, "StatusLabel", {0, 0, kWidth, 80}, "", theme::kSecondaryText)
            .GetNode()
            .Weak();
    // The settings of the chosen list are on the display page.
    Ref<CatXRiding> self(&riding);
    auto settings = [&](const char* name, const char* label) {
        NodePtr b = ui::MakeButton(*panel, name, {0, 0}, {0, 0}, {kWidth, theme::kTouchMin}, label,
                                   theme::kSecondaryButton);
        b->GetComponent<Button>()->onClick.Add([self] {
            if (CatXRiding* r = self.Get()) r->OpenGuiMenu();
        });
        b->SetActive(false);
        riding.allPanels.push_back(b->Weak());
        return b->Weak();
    };
    riding.powerSettings = settings("PowerSettings", "POWER SMOOTHING");
    riding.trainerSettings = settings("TrainerSettings", "TRAINER INTENSITY");
    auto list = [&](const char* heading, const char* name, std::vector<NodeRef>& parts) {
        NodePtr title = TextAt(*panel, std::string(name) + "Title", {0, 0, kWidth, 64}, heading,
                               theme::kHeadingText)
                            .GetNode()
                            .Shared();
        NodePtr rows = ui::Column(*panel, name, {0, 0}, {0, 0}, {kWidth, 0}, 16);
        rows->GetComponent<VerticalLayoutGroup>()->fitToChildren = true;
        parts = {rows->Weak(), title->Weak()};
        for (const auto& part : parts) {
            riding.allPanels.push_back(part);
            riding.defaultPanels.push_back(part);
        }
        return rows;
    };
    manager.powerListContent = list("Power and trainers", "PowerList", riding.powerList)->Weak();
    manager.cadenceListContent = list("Cadence", "CadenceList", riding.cadenceList)->Weak();
    manager.hrListContent = list("Heart rate", "HrList", riding.hrList)->Weak();
    manager.itemPrefab = BuildSensorRowTemplate(*panel)->Weak();
    // Layout groups run in the order they are made: the lists' own first, so that the column
    // stacks them at their new heights in the same frame (a row found is in place at once).
    auto& column = panel->AddComponent<VerticalLayoutGroup>();
    column.spacing = theme::kGap;
    column.padding = {0, 0, theme::kGap, 3 * theme::kMargin};
    column.childControlWidth = true;
    column.fitToChildren = true;

    BuildTrainerSelectPanel(page.GetNode(), manager);
    BuildSlopeDebugPanel(page.GetNode(), manager);
}

// A card of one live figure: its caption, the figure and its unit. A tap opens the list of the
// sensors that measure it (sensor button n); the chosen one is marked.
Text& Figure(Node& parent, const char* name, Rect r, const char* caption, const char* unit,
             const theme::TextStyle& figure, CatXRiding& riding, void (CatXRiding::*click)()) {
    NodePtr card = Place(parent, name, r);
    card->AddComponent<Image>().color = theme::kSurface;
    Ref<CatXRiding> self(&riding);
    card->AddComponent<Button>().onClick.Add([self, click] {
        if (CatXRiding* r = self.Get()) (r->*click)();
    });
    NodePtr mark = Place(*card, "Selected", {0, 0, 12, r.h});
    auto& edge = mark->AddComponent<Image>();
    edge.color = theme::kAccent;
    edge.raycastTarget = false;
    mark->SetActive(false);
    riding.sensorButtonBackgrounds.push_back(mark->Weak());
    const float inner = r.w - 2 * theme::kPadding;
    const float line = theme::kRideUnitSize * 1.25f;
    TextAt(*card, "Caption", {theme::kPadding, 24, inner, line}, caption, theme::kRideCaptionText);
    const float figureLine = figure.size * 1.2f;
    auto& value = TextAt(*card, "Value", {theme::kPadding, 24 + line, inner, figureLine}, "-",
                         figure, TextAlign::Center);
    TextAt(*card, "Unit", {theme::kPadding, 24 + line + figureLine, inner, line}, unit,
           theme::kRideUnitText, TextAlign::Center);
    riding.sensorButtonValues.push_back(&value);
    return value;
}

// Content/Ride, the first screen. RideHeader: status, road name and flag. LiveValues: power
// (with its smoothing) the largest, then cadence, heart rate and slope. Smoothing: the power
// smoothing slider, on the power card. RidingArea: the ride's buttons, shown while a ride runs.
void BuildRideView(Node& ride, CatXRiding& riding) {
    constexpr float x = theme::kMargin;
    NodePtr header = Place(ride, "RideHeader", {x, 320, kWidth, 120});
    riding.statusLabel = &TextAt(*header, "Status", {0, 0, kWidth, 44}, "",
                                 {theme::kCaptionSize, theme::kTextDim, true});
    riding.roadNameLabel =
        &TextAt(*header, "RoadName", {0, 50, kWidth - 100, 64}, "", theme::kHeadingText);
    NodePtr flag = Place(*header, "Flag", {kWidth - 72, 55, 72, 54});
    flag->AddComponent<Image>();
    flag->SetActive(false);
    riding.flag = flag->Weak();

    // The four sensor buttons, in their order: power, cadence, heart rate, the trainer.
    NodePtr values = Place(ride, "LiveValues", {x, 460, kWidth, 1160});
    riding.powerLabel = &Figure(*values, "Power", {0, 0, kWidth, 540}, "POWER", "W",
                                theme::kRidePowerText, riding, &CatXRiding::OnPowerButtonClick);
    riding.cadenceLabel =
        &Figure(*values, "Cadence", {0, 560, kHalfWidth, 300}, "CADENCE", "rpm",
                theme::kRideNumberText, riding, &CatXRiding::OnCadenceButtonClick);
    riding.hrLabel =
        &Figure(*values, "HeartRate", {kHalfWidth + theme::kGap, 560, kHalfWidth, 300},
                "HEART RATE", "bpm", theme::kRideNumberText, riding, &CatXRiding::OnHRButtonClick);
    riding.slopeLabel = &Figure(*values, "Slope", {0, 880, kWidth, 300}, "SLOPE", "grade",
                                theme::kRideNumberText, riding, &CatXRiding::OnTrainerButtonClick);
    riding.sensorValueColor = theme::kText;
    riding.sensorValueSelectedColor = theme::kAccentText;
    riding.sensorButtonPanel = values->Weak();
    riding.sensorButtonHolder = ride.Weak();
    // Until a sensor is chosen: where to start.
    NodePtr hint = Place(*values, "SensorHint",
                         {theme::kPadding + 200, 24, kWidth - 2 * theme::kPadding - 200,
                          theme::kRideUnitSize * 1.25f});
    ui::Label(*hint, "TAP A FIGURE FOR ITS SENSORS", theme::kRideCaptionText).alignment =
        TextAlign::Right;
    hint->SetActive(false);
    riding.sensorHint = hint->Weak();

    // On the power card's foot: the smoothing of the figure above it.
    NodePtr smoothing = Place(ride, "Smoothing",
                              {x + theme::kPadding, 460 + 400, kWidth - 2 * theme::kPadding, 120});
    TextAt(*smoothing, "Caption", {0, 0, 240, 120}, "SMOOTHING", theme::kRideCaptionText);
    riding.powerSmoothLabel = &TextAt(*smoothing, "Mode", {680, 0, 240, 120}, "INSTANT",
                                      {theme::kRideUnitSize, theme::kText, true}, TextAlign::Right);
    Slider& slider = MakeSlider(*smoothing, "PowerSmoothSlider", {260, 0, 400, 0}, 0, 2);
    slider.wholeNumbers = true;
    riding.powerSmoothSlider = &slider;

    // Shown until a road is joined, where the camera choice will be: it takes no touch.
    const theme::ButtonStyle& waiting = theme::kDisabledButton;
    NodePtr placeholder =
        ui::MakeButton(ride, "CameraPlaceholder", {0.5f, 0}, {0, 1660 + waiting.height / 2},
                       {kWidth, waiting.height}, "Waiting for the ride", waiting);
    placeholder->GetComponent<Button>()->interactable = false;
    riding.placeholderButton = placeholder->Weak();
}

// RidingArea/Controls: end ride, ERG, turn around and look behind, where the placeholder was.
void BuildRideControls(Node& ridingArea, CatXRiding& riding) {
    NodePtr blocker = Place(ridingArea, "Blocker", {theme::kMargin, 1600, kWidth, 44});
    ui::Label(*blocker, "", theme::kSecondaryText);
    blocker->SetActive(false);
    riding.blockerLabel = blocker->Weak();
    NodePtr controls = ui::Row(ridingArea, "Controls", {0.5f, 0}, {0, 1660 + theme::kTouchMin / 2},
                               {kWidth, theme::kTouchMin});
    auto button = [&](const char* name, const char* label, const theme::ButtonStyle& style) {
        return ui::MakeButton(*controls, name, {0, 0}, {0, 0}, {235, style.height}, label, style);
    };
    NodePtr end = button("EndRideButton", "END RIDE", theme::kPrimaryButton);
    riding.endRideButton = end->Weak();
    Ref<CatXRiding> self(&riding);
    end->GetComponent<Button>()->onClick.Add([self] {
        if (CatXRiding* r = self.Get()) r->ClickEndRideButton();
    });
    riding.ergButton = button("ErgButton", "ERG", theme::kSecondaryButton)->Weak();
    NodePtr turn = button("TurnAroundButton", "TURN", theme::kSecondaryButton);
    turn->GetComponent<Button>()->onClick.Add([self] {
        if (CatXRiding* r = self.Get()) r->TurnAround();
    });
    riding.turnAroundButton = turn->Weak();
    NodePtr look = button("LookBehindButton", "LOOK BACK", theme::kSecondaryButton);
    look->GetComponent<Button>()->onClick.Add([self] {
        if (CatXRiding* r = self.Get()) r->ClickCameraButton(CatXRiding::kLookBehindCamera);
    });
    riding.lookBehindButton = look->Weak();
    NodePtr elimination = button("EliminationButton", "ELIMINATION", theme::kSecondaryButton);
    riding.eliminationButton = elimination->Weak();
    riding.rideControls = controls->Weak();
}

}  // namespace

// Pages/10-0               scrolls (its ScrollRect) over Content:
//   Content/Ride           the first screen: Title, RideHeader, LiveValues, Smoothing,
//                          CameraPlaceholder, RidingArea (shown while a ride runs)
//   Content/RideExtras     shown while a ride runs: RideList (intervals or riders), MoreControls
//   Content/Sensors        the sensor lists (MobileAPP/SensorManager keeps its rows)
//   TrainerSelectPanel, SlopeDebugPanel, EndBar   over the page
void BuildCatXScene(CategoryScene& scene) {
    const auto pages = scene.AddPages(CatXRiding::Table());
    MAPage& ridePage = *CategoryScene::Find(pages, "10-0");
    Node& page = ridePage.GetNode();
    auto& riding = scene.categories.AddChild("CatXRiding")->AddComponent<CatXRiding>();

    NodePtr background = ui::Stretched(page, "Background");
    auto& image = background->AddComponent<Image>();
    image.color = theme::kBackground;
    riding.backgroundImage = &image;
    background->SetAsFirstSibling();

    // The top bar lies over the page, so what scrolls up goes under it: no mask is needed.
    NodePtr content = Place(page, "Content", {0, 0, Engine::kCanvasWidth, 0});
    content->anchorMin = content->anchorMax = content->pivot = {0.5f, 0};
    content->anchoredPosition = {0, 0};
    auto& scroll = page.AddComponent<ScrollRect>();
    scroll.horizontal = false;
    scroll.content = content->Weak();
    riding.pageScroll = &scroll;

    NodePtr ride = Place(*content, "Ride", {0, 0, Engine::kCanvasWidth, kRideScreenHeight});
    if (Node* title = page.Find("Title")) title->SetParent(ride.get());
    BuildRideView(*ride, riding);
    NodePtr ridingArea = ui::Stretched(*ride, "RidingArea");
    BuildRideControls(*ridingArea, riding);
    ridingArea->SetActive(false);
    riding.ridingArea = ridingArea->Weak();
    scene.pageManager.CatXRiding = &riding;

    // Below the first screen while a ride runs: the intervals or the riders near the user, and
    // the remote controls of the Screen App.
    NodePtr extras = Place(*content, "RideExtras", {0, 0, Engine::kCanvasWidth, kRideExtrasHeight});
    NodePtr rideList = Place(*extras, "RideList", {theme::kMargin, 0, kWidth, kRideListHeight});
    rideList->AddComponent<Image>().color = theme::kSurface;
    BuildIntervalList(*rideList, riding);
    BuildRidersList(*rideList, riding);
    NodePtr more =
        Place(*extras, "MoreControls",
              {theme::kMargin, kRideListHeight + theme::kGap, kWidth, kMoreControlsHeight});
    BuildMoreControls(*more, riding);
    extras->SetActive(false);
    riding.rideExtras = extras->Weak();

    BuildSensorPanel(ridePage, *content, *scene.categories.Parent(), riding);
    // Over the page, wherever it is scrolled: the end-of-ride confirmation.
    BuildEndBar(page, riding);

    BuildSummaryPage(*CategoryScene::Find(pages, "10-1"), riding);
    BuildCameraPage(*CategoryScene::Find(pages, "10-2"), riding);
    BuildGuiPage(*CategoryScene::Find(pages, "10-3"), riding);
    // Beside the registry, awake for the app's life: lines arrive while the chat is hidden.
    auto& chat = scene.categories.Parent()->AddChild("Chat")->AddComponent<Chat>();
    BuildChatPage(*CategoryScene::Find(pages, "10-4"), riding, chat);
    BuildFeedbackPage(*CategoryScene::Find(pages, "10-5"), riding);
    {
        Ref<CatXRiding> self(&riding);
        ridePage.OnPageEnableEvent.Add([self] {
            if (CatXRiding* r = self.Get()) r->OnHomeOpen();
        });
    }
    // After the sensor panel's groups, as those run after the lists'.
    auto& stack = content->AddComponent<VerticalLayoutGroup>();
    stack.childAlignment = ChildAlignment::UpperCenter;
    stack.fitToChildren = true;
}

}  // namespace nolvi
