#include "roads_events/RoadViews.h"

#include "platform/ui/Layout.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/MapRenderer.h"

namespace nolvi {

ElevationRenderer& BuildElevationView(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos,
                                      Vec2 size) {
    NodePtr view = ui::Anchored(parent, name, anchor, pos, size);
    return view->AddComponent<ElevationRenderer>();
}

MapRenderer& BuildMapView(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
    NodePtr view = ui::Anchored(parent, name, anchor, pos, size);
    return view->AddComponent<MapRenderer>();
}

}  // namespace nolvi
