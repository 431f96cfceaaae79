/*
 * Puts a numbered marker at a road section of a route map or an elevation profile. Both Set
 * overloads go through Prepare, which turns the road's section into the one to use for the view's
 * direction, then ask the view for that section's position and hand it to PlaceOn as an offset
 * from the parent's pivot. Set is meant for a view that is already drawn, since the positions come
 * from its drawing.
 */
#include "roads_events/MapMarker.h"

#include "app/PageManager.h"
#include "platform/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/MapRenderer.h"
#include "roads_events/RoadViewDrawing.h"

namespace nolvi {

namespace {

// Paints, names and records the marker, and gives the section it sits at on a view showing
// the road flipped or not.
int Prepare(MapMarker& marker, const std::string& numstring, int section, bool reversed,
            const RoadNodeList& nodes, bool viewFlipped) {
    // Each Set drops an earlier highlight, so callers select again afterwards.
    marker.SetUnselected();
    if (Text* label = marker.label.Get()) label->text = numstring;
    marker._reversed = reversed;
    marker._section = section;
    bool refused = false;
    const int at = roadviews::MarkerSection(nodes.get(), section, reversed, viewFlipped, &refused);
    if (refused)
        Log::Warning("Road marker " + numstring + ": the node file gives section " +
                     std::to_string(section) + " no usable opposite; placed at the section itself");
    return at;
}

}  // namespace

void MapMarker::Set(const std::string& numstring, int section, bool reversed, MapRenderer* map) {
    if (!map) return;
    const int at = Prepare(*this, numstring, section, reversed, map->Nodes(), map->flipped);
    const Vec2 pos = map->GetPositionForSection(at);
    Node& view = map->GetNode();
    const Vec2 margin = map->uiLine ? map->uiLine->margin : Vec2{};
    // The node's pivot is given y down, the line's fractions y up.
    const Vec2 pivotUp{view.pivot.x, 1 - view.pivot.y};
    // The map's position is a fraction of its rectangle, so it is converted to an offset from the
    // pivot; a node pivot y of 0.25 goes in as 0.75.
    PlaceOn(view, LineRenderer::InsetFromPivot(pos, view.Size(), pivotUp, margin));
}

void MapMarker::Set(const std::string& numstring, int section, bool reversed,
                    ElevationRenderer* elev) {
    if (!elev) return;
    const int at = Prepare(*this, numstring, section, reversed, elev->Nodes(), elev->flipped);
    const Vec2 pos = elev->GetPositionForSection(at);
    // The profile's position goes in unconverted; without a plot the marker is renumbered but
    // stays where it was.
    if (FilledProfile* plot = elev->uiPlotGraph.Get()) PlaceOn(plot->GetNode(), pos);
}

void MapMarker::SetSelected() {
    if (Image* picture = image.Get(); picture && PageManager::instance)
        picture->color = PageManager::instance->markerSelectedColor;
    GetNode().SetAsLastSibling();
}

void MapMarker::SetUnselected() {
    if (Image* picture = image.Get(); picture && PageManager::instance)
        picture->color = PageManager::instance->markerUnselectedColor;
}

void MapMarker::RemapReferences(const CloneMap& map) {
    RemapComponent(image, map);
    RemapComponent(label, map);
}

void MapMarker::PlaceOn(Node& view, Vec2 local) {
    Node& self = GetNode();
    if (self.Parent() != &view) self.SetParent(&view);
    localPosition = local;
    // With both anchors on the pivot, a local {10, 20} becomes {10, -20}: 10 to the right and 20
    // above it.
    self.anchorMin = self.anchorMax = view.pivot;
    self.anchoredPosition = {local.x, -local.y};
}

}  // namespace nolvi
