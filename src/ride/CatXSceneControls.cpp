/*
 * Builds the remote-control card below the ride and the camera, display and help pages, and
 * connects their widgets to methods of CatXRiding. Widgets that the riding component reads or
 * updates later are stored in its fields, so a builder must have run before those fields are used.
 * The card also finishes a button from the ride's controls row, so BuildRideControls has to run
 * before BuildMoreControls. On the camera, display and help pages, an entry's position in its
 * table is also the number sent to CatXRiding, so reordering a table changes what its controls do.
 */
#include "app/MAPage.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ride/CatXRiding.h"
#include "ride/CatXSceneParts.h"

namespace nolvi {

using namespace riding_scene;

namespace {

constexpr float kPageWidth = Engine::kCanvasWidth - 2 * theme::kMargin;
// Sub-pages start below the top bar and their title.
constexpr float kPageTop = 340;
// The name tag choices, by the index the Screen App knows them by.
const std::vector<std::string> kNameTagOptions = {"No name tags", "Riders near me", "All riders"};

// Adds a click handler that runs fn on the riding component, or does nothing once that component
// is gone. The node must already have a Button, as the result of GetComponent is used untested. fn
// is copied into the handler, so it may be a plain function pointer or a lambda with captures of
// its own.
template <class Fn>
void OnClick(Node& button, CatXRiding& riding, Fn fn) {
    Ref<CatXRiding> self(&riding);
    button.GetComponent<Button>()->onClick.Add([self, fn] {
        if (CatXRiding* r = self.Get()) fn(*r);
    });
}

}  // namespace

// Two rows of three: the commands a rider sends the Screen App mid-ride, and the pages that
// hold the rest.
void BuildMoreControls(Node& moreControls, CatXRiding& riding) {
    moreControls.AddComponent<Image>().color = theme::kSurface;
    const float inner = kPageWidth - 2 * theme::kPadding;
    TextAt(moreControls, "Heading", {theme::kPadding, 24, inner, 64}, "Remote controls",
           theme::kHeadingText);
    constexpr int kColumns = 3;
    // Three columns have two gaps between them. With an inner width of 900 and a gap of 30, for
    // example, each button would be (900 - 60) / 3 = 280 wide.
    const float width = (inner - (kColumns - 1) * theme::kGap) / kColumns;
    // The action is a plain function pointer, which a lambda converts to only if it captures
    // nothing; everything it needs must come through its argument.
    struct Entry {
        const char* name;
        const char* label;
        void (*action)(CatXRiding&);
    };
    // Listed in screen order, left to right and then down. A seventh entry would start a third
    // row, while the card's height is fixed by the caller. HELP opens number 0, the same page as
    // the first question of the help list.
    const Entry entries[] = {
        {"WaveButton", "WAVE", [](CatXRiding& r) { r.Wave(); }},
        {"ChatButton", "CHAT", [](CatXRiding& r) { r.OpenChat(); }},
        {"FeedbackButton", "FEEDBACK", [](CatXRiding& r) { r.OpenFeedback(); }},
        {"CamerasButton", "CAMERAS", [](CatXRiding& r) { r.OpenCameraMenu(); }},
        {"DisplayButton", "DISPLAY", [](CatXRiding& r) { r.OpenGuiMenu(); }},
        {"HelpButton", "HELP", [](CatXRiding& r) { r.OpenFeedbackWeb(0); }},
    };
    int at = 0;
    for (const Entry& e : entries) {
        // The fifth entry, DISPLAY, has at = 4: column 4 % 3 = 1 and row 4 / 3 = 1, the middle of
        // the second row.
        const int col = at % kColumns, row = at / kColumns;
        ++at;
        const float x = theme::kPadding + static_cast<float>(col) * (width + theme::kGap);
        // The heading ends at 24 + 64 = 88, so the first row starts 20 below it.
        const float y = 108 + static_cast<float>(row) * (theme::kTouchMin + theme::kGap);
        // MakeButton is given the button's centre, whereas x and y are its top-left corner.
        NodePtr b =
            ui::MakeButton(moreControls, e.name, {0, 0}, {x + width / 2, y + theme::kTouchMin / 2},
                           {width, theme::kTouchMin}, e.label, theme::kSecondaryButton);
        OnClick(*b, riding, e.action);
    }

    // The elimination view's button on the ride's controls row says whom the view follows.
    if (auto elimination = riding.eliminationButton.lock()) {
        // Reached only if the button exists by now; without it there is no click handler and
        // followLabel stays unset.
        OnClick(*elimination, riding, [](CatXRiding& r) { r.SwitchElimView(); });
        // The scene has already made the riding area inactive at this point, so the label is
        // looked up inside a hidden tree.
        riding.followLabel = elimination->GetComponentInChildren<Text>(true);
    }
}

// Page 10-2: the Screen App's nine cameras and the look behind, two to a row, the chosen one
// marked.
void BuildCameraPage(MAPage& page, CatXRiding& riding) {
    Node& root = page.GetNode();
    struct Camera {
        const char* name;
        const char* glyph;
    };
    // The index is the camera number passed to ClickCameraButton. The array's size is fixed by
    // kCameraCount: an entry too many does not compile, but one too few leaves null pointers at
    // the end, which the loop below would turn into strings.
    static constexpr Camera kCameras[CatXRiding::kCameraCount] = {
        {"FIRST PERSON", "person"},
        {"THIRD PERSON", "directions_bike"},
        {"ORBIT", "autorenew"},
        {"TV MOTORBIKE", "tv"},
        {"DRONE", "map"},
        {"VR", "visibility"},
        {"RACE REPLAY", "play_arrow"},
        {"AUTO SWITCH", "refresh"},
        {"RANKING", "emoji_events"},
        {"LOOK BACK", "arrow_back"},
    };
    // Five rows down to the page's foot: big targets for a thumb on the handlebars.
    constexpr float kGridHeight = Engine::kCanvasHeight - kPageTop - theme::kMargin;
    // Ten cameras in two columns make five rows with four gaps between them. Another camera would
    // need a sixth row, so the 4 and the 5 have to change with the count.
    constexpr float kHeight = (kGridHeight - 4 * theme::kGap) / 5;
    constexpr float kIcon = 110, kLabel = 56;
    // Centres the icon, the gap and the label as one block, with the spare height split evenly
    // above and below.
    constexpr float kIconTop = (kHeight - kIcon - theme::kGap - kLabel) / 2;
    const float width = (kPageWidth - theme::kGap) / 2;
    NodePtr grid = Place(root, "Cameras", {theme::kMargin, kPageTop, kPageWidth, kGridHeight});
    // Sized before the loop, which writes by index and does not append.
    riding.cameraButtons.assign(CatXRiding::kCameraCount, Ref<Button>());
    for (int i = 0; i < CatXRiding::kCameraCount; ++i) {
        const float x = static_cast<float>(i % 2) * (width + theme::kGap);
        // The division is done on integers before the cast: camera 7 goes to column 7 % 2 = 1 and
        // row 7 / 2 = 3. Casting first would give row 3.5 and put the right column half a row
        // lower.
        const float y = static_cast<float>(i / 2) * (kHeight + theme::kGap);
        NodePtr b = Place(*grid, "Camera" + std::to_string(i), {x, y, width, kHeight});
        auto& fill = b->AddComponent<Image>();
        fill.color = theme::kSurfaceRaised;
        fill.cornerRadius = theme::kControlRadius;
        auto& button = b->AddComponent<Button>();
        NodePtr mark = Place(*b, "Selected", {0, 0, 12, kHeight});
        auto& edge = mark->AddComponent<Image>();
        edge.color = theme::kAccent;
        // The page marks the stored camera when it starts.
        auto& icon =
            Place(*b, "Icon", {(width - kIcon) / 2, kIconTop, kIcon, kIcon})->AddComponent<Image>();
        icon.sprite = kCameras[i].glyph;
        TextAt(*b, "Label",
               {theme::kGap, kIconTop + kIcon + theme::kGap, width - 2 * theme::kGap, kLabel},
               kCameras[i].name, theme::kBodyText, TextAlign::Center);
        riding.cameraButtons[static_cast<std::size_t>(i)] = &button;
        const int camera = i;
        // The number is captured by value, since the handler runs long after the loop has ended.
        OnClick(*b, riding, [camera](CatXRiding& r) { r.ClickCameraButton(camera); });
    }
}

// Page 10-3: the Screen App's on-screen elements, its name tags, and how the trainer and the
// power figure behave.
void BuildGuiPage(MAPage& page, CatXRiding& riding) {
    Node& root = page.GetNode();
    NodePtr box = Place(root, "Display", {theme::kMargin, kPageTop, kPageWidth, 0});
    // The index is what ClickToggleGui receives. Entry 0 is drawn in the heading style, to stand
    // apart from the single elements below it.
    static constexpr const char* kCaptions[CatXRiding::kGuiToggleCount] = {
        "Hide everything", "Segments", "Riders nearby",         "Chat",
        "Sensor status",   "Session",  "Workout and other info"};
    constexpr float kRow = theme::kTouchMin + theme::kGap;
    // The width works out at 1.2 times the height, so a toggle 100 high counts as 120 wide. It
    // both ends the caption one gap before the toggle and sets the toggle's right edge on the
    // row's.
    const float toggleWidth = theme::kToggle.height * 0.6f * 2;
    riding.guiToggles.assign(CatXRiding::kGuiToggleCount, Ref<Toggle>());
    for (int i = 0; i < CatXRiding::kGuiToggleCount; ++i) {
        const float y = static_cast<float>(i) * kRow;
        NodePtr row = Place(*box, "Gui" + std::to_string(i), {0, y, kPageWidth, theme::kTouchMin});
        TextAt(*row, "Caption", {0, 0, kPageWidth - toggleWidth - theme::kGap, theme::kTouchMin},
               kCaptions[i], i == 0 ? theme::kHeadingText : theme::kBodyText);
        Toggle& toggle = ui::MakeToggle(*row, "Toggle", {1, 0.5f}, {-toggleWidth / 2, 0});
        riding.guiToggles[static_cast<std::size_t>(i)] = &toggle;
        Ref<CatXRiding> self(&riding);
        // Only the toggle's number is passed on, not its new state; the toggle itself is within
        // the component's reach through guiToggles.
        toggle.onValueChanged.Add([self, i](bool) {
            if (CatXRiding* r = self.Get()) r->ClickToggleGui(i);
        });
    }

    // The name tags take the next row after the toggles: with seven of them, 7 * kRow. From here y
    // runs down the page, and each section adds its own height and a gap.
    float y = CatXRiding::kGuiToggleCount * kRow;
    TextAt(*box, "NameTagCaption", {0, y, 340, theme::kTouchMin}, "Name tags", theme::kBodyText);
    NodePtr tags = Place(*box, "NameTags", {360, y, kPageWidth - 360, theme::kTouchMin});
    auto& tagFill = tags->AddComponent<Image>();
    tagFill.color = theme::kSurfaceRaised;
    tagFill.cornerRadius = theme::kControlRadius;
    // The last 60 is the arrow's width, so the caption ends exactly where the arrow begins; it
    // must change together with kArrow.
    NodePtr caption =
        Place(*tags, "Caption",
              {theme::kGap, 0, kPageWidth - 360 - 2 * theme::kGap - 60, theme::kTouchMin});
    ui::Label(*caption, "", theme::kBodyText);
    constexpr float kArrow = 60;
    auto& more = Place(*tags, "Arrow",
                       {kPageWidth - 360 - theme::kGap - kArrow, (theme::kTouchMin - kArrow) / 2,
                        kArrow, kArrow})
                     ->AddComponent<Image>();
    more.sprite = "expand_more";
    auto& dropdown = tags->AddComponent<Dropdown>();
    dropdown.options = kNameTagOptions;
    dropdown.captionText = caption->Weak();
    riding.nameTagDropdown = &dropdown;
    {
        Ref<CatXRiding> self(&riding);
        // The chosen index is dropped, as SetNameTag takes no argument; the dropdown is stored in
        // nameTagDropdown for it.
        dropdown.onValueChanged.Add([self](int) {
            if (CatXRiding* r = self.Get()) r->SetNameTag();
        });
    }

    // A slider with its caption on the left and its value on the right, over one row.
    constexpr float kSliderRow = 190;
    // Returns pointers to components that live in nodes under the box, so they outlast the call.
    const auto sliderRow = [&](const char* name, const char* text, float top, float min,
                               float max) -> std::pair<Slider*, Text*> {
        NodePtr row = Place(*box, name, {0, top, kPageWidth, kSliderRow});
        TextAt(*row, "Caption", {0, 0, 620, 64}, text, theme::kBodyText);
        Text& value = TextAt(*row, "Value", {640, 0, kPageWidth - 640, 64}, "", theme::kBodyText,
                             TextAlign::Right);
        // The height of 0 is ignored: MakeSlider uses the slider style's own height.
        Slider& slider = MakeSlider(*row, "Slider", {0, 70, kPageWidth, 0}, min, max);
        slider.wholeNumbers = true;
        return {&slider, &value};
    };
    y += theme::kTouchMin + theme::kGap;
    auto [trainer, trainerValue] = sliderRow("TrainerIntensity", "Trainer intensity", y, 0, 100);
    riding.trainerSlider = trainer;
    riding.trainerSliderLabel = trainerValue;
    {
        Ref<CatXRiding> self(&riding);
        trainer->onValueChanged.Add([self](float) {
            if (CatXRiding* r = self.Get()) r->OnTrainerSlidervalueChange();
        });
    }
    y += kSliderRow + theme::kGap;
    // The range must match the first screen's smoothing slider, also 0 to 2 in whole steps,
    // because the value is handed over unchanged.
    auto [smooth, smoothValue] = sliderRow("PowerSmoothing", "Power smoothing", y, 0, 2);
    riding.guiSmoothSlider = smooth;
    riding.guiSmoothLabel = smoothValue;
    Ref<CatXRiding> self(&riding);
    smooth->onValueChanged.Add([self](float v) {
        CatXRiding* r = self.Get();
        if (!r) return;
        // The first screen's slider is the one the page reads; this one follows it.
        r->SetPowerSmoothSlider(v);
        // Copied after the call above, so that any text the call sets is picked up; copied before
        // it, this label could show the previous mode.
        if (Text* shown = r->powerSmoothLabel.Get())
            if (Text* label = r->guiSmoothLabel.Get()) label->text = shown->text;
    });
}

// Page 10-5: the help questions, each opening its help page in the browser (by the number the
// help addresses are stored under).
void BuildFeedbackPage(MAPage& page, CatXRiding& riding) {
    // The index goes to OpenFeedbackWeb, so a question moved within the list opens a different
    // page unless the stored addresses move too.
    static const char* const kQuestions[CatXRiding::kHelpPageCount] = {
        "Visit the support portal",
        "How do I pair my Screen App?",
        "My trainer does not connect",
        "My power meter shows no power",
        "My heart-rate strap is not found",
        "The resistance does not follow the road",
        "How does ERG mode work?",
        "How do I ride a workout?",
        "How do I join an event?",
        "Rides and roads",
        "How is my FTP set?",
        "How do I upload my rides?",
        "The Screen App lost its connection",
        "Account and settings",
    };
    constexpr float kRowHeight = theme::kTouchMin + 20;
    Node& root = page.GetNode();
    NodePtr list = Place(
        root, "FeedbackList",
        {theme::kMargin, kPageTop, kPageWidth, Engine::kCanvasHeight - kPageTop - theme::kMargin});
    list->AddComponent<Image>().color = Color{0, 0, 0, 0};  // takes the drag, draws nothing
    // No layout group sizes this list, so the height is computed here for the scroll. Each row
    // counts with a gap, the last one included, which leaves a gap under the final question.
    const float height = CatXRiding::kHelpPageCount * (kRowHeight + theme::kGap);
    NodePtr content = Place(*list, "Content", {0, 0, kPageWidth, height});
    for (int nr = 0; nr < CatXRiding::kHelpPageCount; ++nr) {
        NodePtr row = Place(*content, "Question" + std::to_string(nr),
                            {0, nr * (kRowHeight + theme::kGap), kPageWidth, kRowHeight});
        auto& fill = row->AddComponent<Image>();
        fill.color = theme::kSurface;
        fill.cornerRadius = theme::kControlRadius;
        // The whole row is the button. It has to be added before OnClick below, which looks it up.
        row->AddComponent<Button>();
        // The label ends 60 before the right padding and the icon starts 56 before it, which
        // leaves 4 between them.
        TextAt(*row, "Label",
               {theme::kPadding, 0, kPageWidth - 2 * theme::kPadding - 60, kRowHeight},
               kQuestions[nr], theme::kBodyText)
            .alignment = TextAlign::Left;
        auto& icon =
            Place(*row, "Icon", {kPageWidth - theme::kPadding - 56, (kRowHeight - 56) / 2, 56, 56})
                ->AddComponent<Image>();
        icon.sprite = "open_in_new";
        icon.color = theme::kTextDim;
        OnClick(*row, riding, [nr](CatXRiding& r) { r.OpenFeedbackWeb(nr); });
    }
    auto& scroll = list->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    scroll.content = content->Weak();
    riding.feedbackScroll = &scroll;
}

}  // namespace nolvi
