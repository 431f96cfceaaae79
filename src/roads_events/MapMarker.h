#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Node.h"

namespace nolvi {

class ElevationRenderer;
class Image;
class MapRenderer;
class Text;

// A small numbered marker on a route map or an elevation profile, at a road section in either
// direction of the road.
class MapMarker : public Cloneable<MapMarker> {
public:
    Ref<Image> image;
    Ref<Text> label;
    int _section = 0;
    bool _reversed = false;

    void Set(const std::string& numstring, int section, bool reversed, MapRenderer* map);
    void Set(const std::string& numstring, int section, bool reversed, ElevationRenderer* elev);
    // Highlighted and in front of its siblings.
    void SetSelected();
    void SetUnselected();
};

}  // namespace nolvi
