#pragma once

#include <string>

#include "platform/Math.h"
#include "platform/Node.h"

namespace nolvi {

class ElevationRenderer;
class MapRenderer;

// The road views as every page that shows a road places them: the view's node under parent,
// anchored at anchor, at pos, of size, with its plot, lines, labels and marker template.
ElevationRenderer& BuildElevationView(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos,
                                      Vec2 size);
MapRenderer& BuildMapView(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size);

}  // namespace nolvi
