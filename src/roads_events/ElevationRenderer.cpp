/*
 * Draws a road's height profile once the node cache holds its nodes. Display wipes the view,
 * stores url, flip and segments, then draws at once or polls the cache until the nodes are there.
 * Draw works from those stored values, fills plot, outline and labels, and sets ready as its last
 * step. The section positions it stores also place the labels, so they must be there before a
 * label moves.
 */
#include "roads_events/ElevationRenderer.h"

#include <cmath>
#include <vector>

#include "app/PageManager.h"
#include "app/Spinner.h"
#include "platform/Engine.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/MapMarker.h"
#include "roads_events/RoadViewDrawing.h"

namespace nolvi {

namespace {
// Starting and cancelling the poll must use this same name, or a cancelled poll would run on.
constexpr const char* kCheckNodes = "CheckNodes";
constexpr double kCheckPeriod = 0.1;
}  // namespace

void ElevationRenderer::Display(const std::string& nodesUrl, bool isflipped,
                                std::shared_ptr<APIDef::SegmentData> segments) {
    DestroySpinner();
    Clear();
    if (FilledProfile* profile = uiPlotGraph.Get()) profile->Clear();
    if (LineRenderer* line = uiLine.Get()) {
        // Two equal points leave an outline without length, so the old one vanishes.
        line->points = {{0, 0}, {0, 0}};
        line->colors.clear();
    }
    // An earlier Display may still be polling; that poll ends here before a new one can start.
    CancelInvoke(kCheckNodes);
    ready = false;
    sectionToRectPosition.clear();

    ShowSpinner();
    segmentData = std::move(segments);
    flipped = isflipped;
    // Must come before the first look, since Nodes() searches the cache by this member.
    url = nodesUrl;
    if (Nodes()) {
        Draw();
        return;
    }
    // The node loader fills the cache from its own threads; a look ten times a second is
    // enough and never waits on it.
    InvokeRepeating(kCheckNodes, 0, kCheckPeriod, [this] {
        if (!Nodes()) return;
        CancelInvoke(kCheckNodes);
        Draw();
    });
}

// Display's nodesUrl refers to the member url here, so Display must not change url before reading
// it.
void ElevationRenderer::RefreshElevation(std::shared_ptr<APIDef::SegmentData> segments) {
    Display(url, flipped, std::move(segments));
}

void ElevationRenderer::Clear() {
    for (std::size_t i = 0; i < elevationScaleTexts.size(); ++i) ShowLabel(i, false);
    FilledProfile* profile = uiPlotGraph.Get();
    if (!profile) return;
    // A copy, because destroying children can change the list being walked.
    const std::vector<NodePtr> children = profile->GetNode().Children();
    for (const NodePtr& child : children) GetEngine().Destroy(child.get());
}

Vec2 ElevationRenderer::GetPositionForSection(int section) const {
    if (!Nodes()) return {0, 0};
    return roadviews::SectionPosition(sectionToRectPosition, section);
}

RoadNodeList ElevationRenderer::Nodes() const {
    return Cat5Manager::CachedNodes(url);
}

void ElevationRenderer::RemapReferences(const CloneMap& map) {
    RemapComponent(mapMarkerPrefab, map);
    RemapComponent(uiPlotGraph, map);
    RemapComponent(uiLine, map);
    for (Ref<Text>& label : elevationScaleTexts) RemapComponent(label, map);
    // Forgets the copied reference without destroying its spinner, so a clone can't take down one
    // it did not show.
    spinner.Reset();
}

void ElevationRenderer::OnDisable() {
    // Not taken up again when the view shows: the page that shows it displays it anew.
    CancelInvoke(kCheckNodes);
}

void ElevationRenderer::Draw() {
    DestroySpinner();
    const RoadNodeList nodes = Nodes();
    FilledProfile* profile = uiPlotGraph.Get();
    // An empty list ends here too: the spinner is gone, the plot stays blank and ready stays
    // false.
    if (!nodes || nodes->empty() || !profile) return;
    const Vec2 size = profile->GetNode().Size();
    roadviews::ProfileDrawing d =
        roadviews::DrawProfile(*nodes, size, nodesDivideNr, segmentData.get(), flipped);

    std::vector<Color> columns(d.heights.size(), profile->colorUp);
    std::vector<Color> outline(d.outline.size(), defaultColor);
    // The index serves columns and outline alike, so inSegment must not be longer than either.
    for (std::size_t j = 0; j < d.inSegment.size(); ++j) {
        if (!d.inSegment[j]) continue;
        columns[j] = segmentColor;
        outline[j] = segmentLineColor;
    }
    // Stored before the labels are placed, because moveTo reads it through GetPositionForSection.
    sectionToRectPosition = std::move(d.positions);
    profile->Set(std::move(d.heights), std::move(d.slopes), std::move(columns));
    if (LineRenderer* line = uiLine.Get()) {
        line->points = std::move(d.outline);
        line->colors = std::move(outline);
    }

    if (elevationScaleTexts.size() == 3) {
        const auto metres = [](double m) {
            return PageManager::GetMeterDistanceStringFromMeters(float(m), true, 0);
        };
        // Plot positions have y up, anchored positions y down: a section at 120 puts its label at
        // -120.
        const auto moveTo = [&](std::size_t i, int section) {
            if (Text* label = elevationScaleTexts[i].Get())
                label->GetNode().anchoredPosition.y = -GetPositionForSection(section).y;
        };
        for (std::size_t i = 0; i < 3; ++i)
            if (Text* label = elevationScaleTexts[i].Get())
                label->text = metres(i == 0 ? d.lowest : i == 1 ? d.middle : d.highest);
        ShowLabel(0, true);
        // A road whose highest point is 49 m shows the lowest label alone. From 50 m the other two
        // join, but the middle one goes again if the span is under 200 m: 100 to 299 hides it, 100
        // to 300 may keep it.
        const bool high = d.highest >= 50;
        ShowLabel(1, high);
        ShowLabel(2, high);
        if (high) {
            moveTo(2, d.highestSection);
            moveTo(1, d.middleSection);
            // Too close to the lowest to tell apart.
            if (float(d.highest) - float(d.lowest) < 200.f) ShowLabel(1, false);
            // On a low plot the middle label can land on a neighbour, which no one can read.
            if (LabelsOverlap(1, 0) || LabelsOverlap(1, 2)) ShowLabel(1, false);
        }
    }
    ready = true;
}

void ElevationRenderer::DestroySpinner() {
    if (Spinner* s = spinner.Get()) s->Destroy();
    spinner.Reset();
}

void ElevationRenderer::ShowSpinner() {
    PageManager* pm = PageManager::instance;
    if (Spinner* s = Spinner::ShowCopy(pm ? pm->spinnerTemplate.Get() : nullptr, GetNode()))
        spinner = s;
}

bool ElevationRenderer::LabelsOverlap(std::size_t a, std::size_t b) const {
    const Text* first = elevationScaleTexts[a].Get();
    const Text* second = elevationScaleTexts[b].Get();
    if (!first || !second) return false;
    const Node& x = first->GetNode();
    const Node& y = second->GetNode();
    const float apart = std::abs(x.anchoredPosition.y - y.anchoredPosition.y);
    // Two labels 48 high overlap at 40 apart and just touch at 48, given boxes centred on their
    // positions.
    return apart < (x.sizeDelta.y + y.sizeDelta.y) / 2;
}

void ElevationRenderer::ShowLabel(std::size_t i, bool shown) {
    if (i >= elevationScaleTexts.size()) return;
    if (Text* label = elevationScaleTexts[i].Get()) label->GetNode().SetActive(shown);
}

}  // namespace nolvi
