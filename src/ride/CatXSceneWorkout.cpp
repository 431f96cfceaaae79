#include "app/MAPage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "ride/CatXRiding.h"
#include "ride/CatXSceneParts.h"
#include "ride/IntervalElement.h"
#include "ride/ScrollViewIntervalsManager.h"

namespace nolvi {

using namespace riding_scene;

namespace {

// The rows' looks on the dark card. Every background keeps white text at 4.5:1 or more; the
// current interval takes a deep shade of the accent (the accent itself marks controls only).
constexpr Color kRowColor = theme::kSurfaceRaised;
constexpr Color kCurrentRowColor = Color::Rgb(170, 56, 16);
constexpr Color kSuccessRowColor = Color::Rgb(30, 120, 66);
constexpr Color kFailedRowColor = Color::Rgb(168, 40, 40);

constexpr float kRowHeight = 140;
constexpr float kRowGap = 12;
constexpr float kListTop = 150;
constexpr float kInset = 20;  // the list inside the card
constexpr float kButton = theme::kTouchMin;
constexpr float kSkipWidth = 150;
constexpr float kButtonGap = 16;
constexpr theme::TextStyle kFigureText{theme::kHeadingSize, theme::kText, true};
constexpr theme::TextStyle kColumnText{theme::kCaptionSize, theme::kTextDim};
// The step buttons' glyphs at a size a gloved finger finds.
constexpr theme::ButtonStyle kStepButton{theme::kRowButton.fill, {64, theme::kText}, kButton};

// One interval: its duration, its target watts and, on the current one, skip, - and +.
IntervalElement& BuildRowTemplate(Node& parent, float width) {
    NodePtr row = Place(parent, "IntervalTemplate", {kInset, kListTop, width, kRowHeight});
    auto& bg = row->AddComponent<Image>();
    bg.color = kRowColor;
    bg.cornerRadius = theme::kControlRadius;
    auto& element = row->AddComponent<IntervalElement>();
    element.bg = &bg;
    element.TargetTime = &TextAt(*row, "Time", {32, 0, 260, kRowHeight}, "", kFigureText);
    element.TargetWatts =
        &TextAt(*row, "Watts", {292, 0, 150, kRowHeight}, "", kFigureText, TextAlign::Right);
    element.wattsUnit = &TextAt(*row, "Unit", {450, 0, 56, kRowHeight}, "W",
                                {theme::kCaptionSize, theme::kText}, TextAlign::Left);
    const theme::ButtonStyle& style = theme::kRowButton;
    const float y = (kRowHeight - kButton) / 2;
    const float plusX = width - kInset - kButton;
    const float minusX = plusX - kButtonGap - kButton;
    const float skipX = minusX - kButtonGap - kSkipWidth;
    // Each button by its centre from the row's top-left corner.
    auto at = [&](float x, float w) { return Vec2{x + w / 2, y + kButton / 2}; };
    element.SkipIntervalBtn = ui::MakeButton(*row, "SkipButton", {0, 0}, at(skipX, kSkipWidth),
                                             {kSkipWidth, kButton}, "SKIP", style)
                                  ->Weak();
    element.DecreaseIntervalBtn =
        ui::MakeIconButton(*row, "DecreaseButton", {0, 0}, at(minusX, kButton), {kButton, kButton},
                           "remove", kStepButton)
            ->Weak();
    element.IncreaseIntervalBtn =
        ui::MakeIconButton(*row, "IncreaseButton", {0, 0}, at(plusX, kButton), {kButton, kButton},
                           "add", kStepButton)
            ->Weak();
    element.defaultColor = kRowColor;
    // The intervals to come are dimmed; the current one and those done read bright.
    element.defaultTextColor = theme::kTextDim;
    element.highlightColor = kCurrentRowColor;
    element.highlightTextColor = theme::kText;
    element.failedIntervalColor = kFailedRowColor;
    element.successIntervalColor = kSuccessRowColor;
    row->SetActive(false);
    return element;
}

}  // namespace

// RideList/Intervals (shown for a workout ride): the title, column captions and the scrolling
// rows; the row template lies beside the rows, out of sight. The ERG button of the ride's
// controls switches ERG.
void BuildIntervalList(Node& rideList, CatXRiding& riding) {
    const Vec2 card = rideList.sizeDelta;
    NodePtr root = ui::Stretched(rideList, "Intervals");
    const float inner = card.x - 2 * theme::kPadding;
    TextAt(*root, "Title", {theme::kPadding, 24, inner, 64}, "INTERVALS", theme::kHeadingText);
    TextAt(*root, "DurationCaption", {kInset + 32, 96, 260, 44}, "DURATION", kColumnText);
    TextAt(*root, "TargetCaption", {kInset + 292, 96, 214, 44}, "TARGET", kColumnText,
           TextAlign::Right);

    const float width = card.x - 2 * kInset;
    NodePtr list = Place(*root, "List", {kInset, kListTop, width, card.y - kListTop - kInset});
    list->AddComponent<RectMask>();
    auto& scroll = list->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    NodePtr content = Place(*list, "Content", {0, 0, width, 0});
    auto& column = content->AddComponent<VerticalLayoutGroup>();
    column.spacing = kRowGap;
    column.fitToChildren = true;
    scroll.content = content->Weak();

    auto& manager = list->AddComponent<ScrollViewIntervalsManager>();
    manager.rowTemplate = &BuildRowTemplate(*root, width);

    root->SetActive(false);
    riding.intervalList = root->Weak();
    riding.intervalsManager = &manager;

    Ref<CatXRiding> self(&riding);
    if (auto erg = riding.ergButton.lock())
        if (auto* button = erg->GetComponent<Button>())
            button->onClick.Add([self] {
                if (CatXRiding* r = self.Get()) r->ERGModePressedBtn();
            });
}

}  // namespace nolvi
