/*
 * Turns a workout's intervals into bar nodes cloned from a template, each as wide as its share of
 * the total duration and as tall as its power at one common scale. A drawing clears the old bars,
 * converts and copies the intervals, derives the scale from their totals and then places the bars
 * and the FTP line. The scale stays in heightUnit, which AddBar reads, so it has to be set before
 * the first bar. UpdateIntervalsValues later rewrites label texts and moves no bar.
 */
#include "ride/WorkoutGraph.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "backend/LoginManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"

namespace nolvi {

namespace {
using Interval = APIDef::WorkoutInfo::Interval;
using Result = APIDef::WorkoutInfo::IntervalResult;

// Targets at or below this are fractions of FTP, not watts.
constexpr float kRelativeLimit = 10;

// Halves round away from zero: 212.5 is shown as 213.
std::string NoDecimals(float watts) {
    return std::to_string(std::lround(watts));
}
}  // namespace

int WorkoutGraph::UserFtp() {
    const LoginManager* login = LoginManager::instance;
    return login && login->loggedInUserInfo ? login->loggedInUserInfo->ftp : 0;
}

Vec2 WorkoutGraph::GraphSize() const {
    return GetNode().Size();
}

void WorkoutGraph::SetupGraph(const WorkoutPtr& workout, bool showValuesOnGraph) {
    if (!IsActiveAndEnabled() || !workout) return;
    StartCoroutine(DrawGraph(workout, showValuesOnGraph), "SetupGraph");
}

// Takes the pointer by value, so the routine itself keeps the record alive while it waits for the
// end of the frame.
Routine WorkoutGraph::DrawGraph(WorkoutPtr workout, bool showValuesOnGraph) {
    ResetGraph();
    showValues = showValuesOnGraph;
    Draw(*workout);
    co_await EndOfFrame();
}

// The two kept nodes are told apart by identity; anything else under the graph's node is
// destroyed, whether or not a drawing made it.
void WorkoutGraph::ResetGraph() {
    const NodePtr templ = barTemplate.lock(), line = graphFTPLine.lock();
    for (const NodePtr& child : GetNode().Children())
        if (child != templ && child != line) GetEngine().Destroy(child.get());
    graphImagesList.clear();
    currentWorkout.reset();
}

WorkoutGraph::Totals WorkoutGraph::TakeIntervals(APIDef::WorkoutInfo& workout, float ftp) {
    currentWorkout = std::make_shared<APIDef::WorkoutInfo>();
    Totals totals;
    for (const auto& interval : workout.intervals) {
        if (!interval) continue;
        // At an FTP of 200 a target of 0.9 becomes 180, which is above the limit, so the next
        // drawing leaves it as it is.
        if (interval->power <= kRelativeLimit) interval->power *= ftp;
        totals.duration += interval->duration;
        totals.highest = std::max(totals.highest, interval->power);
        auto copy = std::make_shared<Interval>();
        copy->AssignInterval(*interval);
        currentWorkout->intervals.push_back(std::move(copy));
    }
    return totals;
}

// Divides by highest, so callers check Totals::Drawable first. For h 300 and highest 200 the unit
// is 1: an FTP of 150 stands at 150, under the limit of 240, and the unit stays. An FTP of 300
// would stand at 300, so the unit is divided by 1.25 to 0.8, which puts the line at 240.
float WorkoutGraph::HeightUnitFor(float h, float highest, float ftp) {
    float unit = h / highest / 1.5f;
    const float ftpLevel = unit * ftp;
    if (ftpLevel > 0.8f * h) unit /= ftpLevel / (0.8f * h);
    return unit;
}

// At w 600 and total 3600, 600 seconds give 100, while 3 seconds give 0.5 and are raised to 1 so
// that the bar stays visible. Raised bars can make the sum wider than w. The total must not be 0.
float WorkoutGraph::BarWidth(float w, long long total, int duration) {
    return std::clamp(w / static_cast<float>(total) * static_cast<float>(duration), 1.f, 10000.f);
}

Color WorkoutGraph::ColorFor(const Interval& interval) const {
    switch (interval.result) {
        case Result::Failed:
            return graphFailedColor;
        case Result::Success:
            return graphSuccessColor;
        default:
            return graphFirstIntervalColor;
    }
}

void WorkoutGraph::Draw(APIDef::WorkoutInfo& workout) {
    const Vec2 size = GraphSize();
    const int userFtp = UserFtp();
    // With an FTP of 0 relative targets would all become 0 W and the FTP line would lie on the
    // bottom edge.
    const float ftp = userFtp == 0 ? kDefaultFtp : static_cast<float>(userFtp);
    const Totals totals = TakeIntervals(workout, ftp);
    const NodePtr line = graphFTPLine.lock();
    if (!totals.Drawable()) {
        // No duration or no power: there is no scale to draw the bars or the line at.
        Log::Warning("WorkoutGraph: the workout has no duration or power to draw");
        heightUnit = 0;
        if (line) line->SetActive(false);
        return;
    }
    heightUnit = HeightUnitFor(size.y, totals.highest, ftp);
    const float ftpLevel = heightUnit * ftp;

    if (const NodePtr templ = barTemplate.lock()) {
        // x adds up the widths after clamping, so a widened bar pushes the later ones along
        // instead of overlapping them.
        float x = 0;
        for (const auto& interval : workout.intervals) {
            if (!interval) continue;
            const float w = BarWidth(size.x, totals.duration, interval->duration);
            AddBar(*templ, x, w, *interval);
            x += w;
        }
    }

    if (line) {
        if (auto* image = line->GetComponent<Image>()) image->color = linecolor;
        line->sizeDelta = {size.x, 5};
        line->SetActive(true);
        // Up from the bottom edge: canvas y grows downwards.
        line->anchoredPosition = {0, -ftpLevel};
    }
}

void WorkoutGraph::AddBar(Node& templ, float x, float w, const Interval& interval) {
    const NodePtr bar = GetEngine().Instantiate(templ, &GetNode());
    bar->SetActive(true);
    const float h = std::max(0.f, heightUnit * interval.power);
    bar->sizeDelta = {w, h};
    bar->anchoredPosition = {x, 0};
    Node* label = bar->Child(0);
    // The clone's label starts hidden like the template's, so a bar that fails one of these tests
    // simply shows none.
    if (showValues && w >= intervalsMinWidth && label) {
        if (auto* text = label->GetComponent<Text>()) text->text = NoDecimals(interval.power);
        label->SetActive(true);
        if (h < intervalsMinHeight) label->anchoredPosition = kLiftedLabel;
    }
    if (auto* image = bar->GetComponent<Image>()) {
        image->color = ColorFor(interval);
        graphImagesList.emplace_back(image);
    }
}

// Bars are found by child position, interval 0 at child 2. The powers are written as they come,
// with no scaling by FTP, so they have to be in watts already. A hidden label gets its text too
// but stays hidden.
void WorkoutGraph::UpdateIntervalsValues(const APIDef::WorkoutInfo::IntervalList& intervals) {
    if (!currentWorkout && !showValues) return;
    std::size_t i = 0;
    for (const auto& interval : intervals) {
        const Node* bar = GetNode().Child(2 + i++);
        const Node* label = bar ? bar->Child(0) : nullptr;
        auto* text = label ? label->GetComponent<Text>() : nullptr;
        if (text && interval) text->text = NoDecimals(interval->power);
    }
}

void WorkoutGraph::RemapReferences(const CloneMap& map) {
    RemapNode(barTemplate, map);
    RemapNode(graphFTPLine, map);
    for (Ref<Image>& bar : graphImagesList) RemapComponent(bar, map);
}

}  // namespace nolvi
