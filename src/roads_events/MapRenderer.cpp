/*
 * Draws a road's route line from its node file and remembers where its sections landed, so that
 * markers can be placed. Display resets the view and draws at once when the node cache has the
 * file; otherwise the spinner stays up while a repeating check waits for it. The nodes are not
 * held here: Nodes looks them up by url each time, and positions are usable only once ready is
 * set.
 */
#include "roads_events/MapRenderer.h"

#include <vector>

#include "app/PageManager.h"
#include "app/Spinner.h"
#include "backend/records/RoadRecords.h"
#include "platform/Engine.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/RemapRefs.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/MapMarker.h"
#include "roads_events/RoadViewDrawing.h"

namespace nolvi {

namespace {
constexpr const char* kCheckNodes = "CheckNodes";
constexpr double kCheckPeriod = 0.1;
}  // namespace

void MapRenderer::Display(const std::string& nodesUrl, std::shared_ptr<APIDef::RoadInfo> road,
                          std::shared_ptr<APIDef::SegmentData> segments) {
    DestroySpinner();
    CancelInvoke(kCheckNodes);
    ready = false;
    sectionToRectPosition.clear();
    PageManager* pm = PageManager::instance;
    if (Spinner* s = Spinner::ShowCopy(pm ? pm->spinnerTemplate.Get() : nullptr, GetNode()))
        spinner = s;
    segmentData = std::move(segments);
    roadInfo = std::move(road);
    flipped = roadInfo && roadInfo->flipped == "1";
    url = nodesUrl;
    if (Nodes()) {
        Draw();
        return;
    }
    // As the elevation view: the cache is looked at ten times a second until the file is in.
    InvokeRepeating(kCheckNodes, 0, kCheckPeriod, [this] {
        if (!Nodes()) return;
        CancelInvoke(kCheckNodes);
        Draw();
    });
}

void MapRenderer::Clear() {
    if (LineRenderer* line = uiLine.Get()) {
        // Two equal points give a line without length; ready and the section positions are left as
        // they are.
        line->points = {{0, 0}, {0, 0}};
        line->colors.clear();
    }
}

Vec2 MapRenderer::GetPositionForSection(int section) const {
    if (!Nodes()) return {0, 0};
    return roadviews::SectionPosition(sectionToRectPosition, section);
}

RoadNodeList MapRenderer::Nodes() const {
    return Cat5Manager::CachedNodes(url);
}

void MapRenderer::RemapReferences(const CloneMap& map) {
    RemapComponent(uiLine, map);
    RemapComponent(mapMarkerPrefab, map);
    // The spinner belongs to the original; a copy that kept the reference would destroy it on its
    // own Display.
    spinner.Reset();
}

void MapRenderer::OnDisable() {
    // Enabling the view does not resume the check; a new Display does.
    CancelInvoke(kCheckNodes);
}

void MapRenderer::Draw() {
    DestroySpinner();
    LineRenderer* line = uiLine.Get();
    // Emptied before the nodes are checked, so an empty node file leaves no old route behind and
    // ready stays false.
    if (line) {
        line->points.clear();
        line->colors.clear();
    }
    const RoadNodeList nodes = Nodes();
    if (!nodes || nodes->empty()) return;
    // Only a road marked "0" runs its own way; anything else, an unset mark too, runs reversed.
    const bool swapped = !roadInfo || roadInfo->flipped != "0";
    roadviews::MapDrawing d = roadviews::DrawMap(*nodes, segmentData.get(), swapped);
    // One colour per point: with inSegment[2] true, the third point gets segmentColor and
    // unflagged ones keep defaultColor.
    std::vector<Color> colors(d.points.size(), defaultColor);
    for (std::size_t j = 0; j < d.inSegment.size(); ++j)
        if (d.inSegment[j]) colors[j] = segmentColor;
    sectionToRectPosition = std::move(d.positions);
    if (line) {
        line->points = std::move(d.points);
        line->colors = std::move(colors);
    }
    ready = true;
}

void MapRenderer::DestroySpinner() {
    if (Spinner* s = spinner.Get()) s->Destroy();
    spinner.Reset();
}

}  // namespace nolvi
