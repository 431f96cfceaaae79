#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/Scenes.h"
#include "link/Chat.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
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
    NodePtr row = ui::Anchored(parent, "SensorRowTemplate", {0.5f, 0}, {0, 0}, {1000, 170});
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
    text("Trouble", {560, 70}, {800, 40}, theme::kSecondaryText, TextAlign::Left);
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
    NodePtr edge = ui::Anchored(*row, "Selected", {0, 0.5f}, {4, 0}, {8, 170});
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
    NodePtr box = ui::Anchored(panel, "SlopeDebugPanel", {0.5f, 0}, {0, 1300}, {1000, 560});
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
    NodePtr panel = ui::Anchored(page.GetNode(), "Sensors", {0.5f, 0}, {0, 1060}, {1080, 1600});
    NodePtr scanLabel = ui::Anchored(*panel, "ScanLabel", {1, 0}, {-330, 130}, {440, 70});
    ui::Label(*scanLabel, "", theme::kSecondaryText).alignment = TextAlign::Right;
    scanLabel->SetActive(false);
    NodePtr spinner = ui::Anchored(*panel, "ScanSpinner", {1, 0}, {-60, 130}, {70, 70});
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
    mobileApp.AddChild("RideManager")->AddComponent<RideManager>();
    ui::Anchored(page.GetNode(), "Chat", {0.5f, 0}, {0, 0}, {0, 0})->AddComponent<Chat>();
    auto list = [&](const char* heading, const char* name, float y) {
        NodePtr title =
            ui::Anchored(*panel, std::string(name) + "Title", {0.5f, 0}, {0, y}, {1000, 70});
        ui::Label(*title, heading, theme::kHeadingText).alignment = TextAlign::Left;
        return ui::Column(*panel, name, {0.5f, 0}, {0, y + 260}, {1000, 440}, 10);
    };
    manager.powerListContent = list("Power and trainers", "PowerList", 130)->Weak();
    manager.cadenceListContent = list("Cadence", "CadenceList", 640)->Weak();
    manager.hrListContent = list("Heart rate", "HrList", 1150)->Weak();
    manager.itemPrefab = BuildSensorRowTemplate(*panel)->Weak();

    NodePtr status = ui::Anchored(*panel, "StatusLabel", {0, 0}, {330, 60}, {600, 60});
    ui::Label(*status, "", theme::kSecondaryText).alignment = TextAlign::Left;
    manager.statusLabel = status->Weak();
    BuildTrainerSelectPanel(*panel, manager);
    BuildSlopeDebugPanel(*panel, manager);
}

}  // namespace

// Pages/10-0/RidingArea   shown while a ride runs
// Pages/10-0/Sensors      the sensor panel (MobileAPP/SensorManager keeps its rows)
void BuildCatXScene(CategoryScene& scene) {
    const auto pages = scene.AddPages(CatXRiding::Table());
    NodePtr ridingArea = ui::Stretched(CategoryScene::Find(pages, "10-0")->GetNode(), "RidingArea");
    ridingArea->SetActive(false);
    auto& riding = scene.categories.AddChild("CatXRiding")->AddComponent<CatXRiding>();
    riding.ridingArea = ridingArea->Weak();
    scene.pageManager.CatXRiding = &riding;
    BuildSensorPanel(*CategoryScene::Find(pages, "10-0"), *scene.categories.Parent(), riding);
}

}  // namespace nolvi
