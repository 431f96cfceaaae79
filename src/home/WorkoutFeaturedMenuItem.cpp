/*
 * Builds a carousel tile for a workout and fills it from a shared record. Make lays out the texts,
 * chips and graph once and keeps references to them; Setup can then run repeatedly to show another
 * workout. The tile shares the record with its owner, and a tap passes that same record to the
 * detail page.
 */
#include "home/WorkoutFeaturedMenuItem.h"

#include <cstdio>

#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "backend/records/WorkoutRecords.h"
#include "home/Cat9Manager.h"
#include "home/WorkoutTexts.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/WorkoutGraph.h"
#include "ride/WorkoutGraphScene.h"

namespace nolvi {

namespace {

constexpr float kInset = 40;
constexpr theme::TextStyle kFigureText{theme::kCaptionSize, theme::kText};

Text& Field(Node& parent, const std::string& name, Rect r, const theme::TextStyle& style,
            TextAlign align = TextAlign::Left) {
    NodePtr n = parent.AddChild(name);
    n->SetTopLeftRect(r);
    Text& t = ui::Label(*n, "", style);
    t.alignment = align;
    t.wrap = false;
    return t;
}

// Returns the value's text, not the chip. The value must stay a direct child of the chip, because
// ShowGroup hides a text's parent.
Text& Chip(Node& tile, const char* name, const char* valueName, float x, const char* caption) {
    NodePtr chip = tile.AddChild(name);
    chip->SetTopLeftRect({x, 160, 200, 56});
    auto& fill = chip->AddComponent<Image>();
    fill.color = theme::kSurfaceRaised;
    fill.cornerRadius = theme::kControlRadius;
    fill.raycastTarget = false;
    Field(*chip, "Caption", {16, 4, 70, 48}, theme::kSecondaryText).text = caption;
    return Field(*chip, valueName, {90, 4, 104, 48}, kFigureText);
}

using workout_texts::Fixed;
using workout_texts::SetText;
using workout_texts::ShowGroup;

}  // namespace

WorkoutFeaturedMenuItem& WorkoutFeaturedMenuItem::Make(Node& carousel, const std::string& name) {
    NodePtr tile = carousel.AddChild(name);
    // Only the size is set here; the tile's place within the carousel is not decided in Make.
    tile->sizeDelta = {kWidth, kHeight};
    auto& card = tile->AddComponent<Image>();
    card.color = theme::kSurface;
    card.cornerRadius = theme::kCardRadius;
    auto& button = tile->AddComponent<Button>();
    tile->AddComponent<RectMask>();
    auto& item = tile->AddComponent<WorkoutFeaturedMenuItem>();
    item.nameTxt =
        &Field(*tile, "NameTxt", {kInset, 30, kWidth - 2 * kInset, 64}, theme::kHeadingText);
    item.durationTxt = &Field(*tile, "DurationTxt", {kInset, 100, 300, 50}, theme::kSecondaryText);
    item.ftpTxt = &Field(*tile, "FTPTxt", {kWidth - kInset - 400, 100, 400, 50},
                         theme::kSecondaryText, TextAlign::Right);
    item.ifTxt = &Chip(*tile, "IF", "IFTxt", kInset, "IF");
    // The first chip runs from 40 to 240, so an offset of 220 starts this one at 260, 20 further
    // on.
    item.tssTxt = &Chip(*tile, "TSS", "TssTxt", kInset + 220, "TSS");
    item.graph = &BuildWorkoutGraph(*tile, "WorkoutGraph", {0, 0}, {kWidth / 2, 240 + 75},
                                    {kWidth - 2 * kInset, 150}, false);
    // The listener holds a Ref and looks the tile up at each tap, so a tap after the tile is gone
    // does nothing.
    Ref<WorkoutFeaturedMenuItem> self(&item);
    button.onClick.Add([self] {
        if (WorkoutFeaturedMenuItem* me = self.Get()) me->OnClick();
    });
    return item;
}

void WorkoutFeaturedMenuItem::Setup(std::shared_ptr<APIDef::WorkoutInfo> info) {
    workout = std::move(info);
    // With a null record the old texts stay on the tile, but workout is now null and OnClick
    // ignores taps.
    if (!workout) return;
    APIDef::WorkoutInfo& w = *workout;
    // The record keeps the cut: the detail page shows the same name.
    if (w.name) NolviUtils::CutName(*w.name, kNameChars);
    SetText(nameTxt, w.name.value_or(""));
    SetText(durationTxt, NolviUtils::TimeUntilSeconds(w.duration));
    // The FTP is read at this moment; a later change shows only after another Setup.
    SetText(ftpTxt, "Current: " + std::to_string(WorkoutGraph::UserFtp()));
    SetText(ifTxt, Fixed(w.ifs, 2));
    SetText(tssTxt, Fixed(w.tss, 0));
    // A figure of exactly 0 hides its whole chip, caption included, rather than showing "0.00" or
    // "0".
    ShowGroup(ifTxt, w.ifs != 0);
    ShowGroup(tssTxt, w.tss != 0);
    if (WorkoutGraph* g = graph.Get()) g->SetupGraph(workout, false);
}

void WorkoutFeaturedMenuItem::OnClick() {
    if (!workout) return;
    PageManager* pm = PageManager::instance;
    if (Cat9Manager* workouts = pm ? pm->Cat9Manager.Get() : nullptr)
        workouts->OpenDetailWorkout(workout);
}

}  // namespace nolvi
