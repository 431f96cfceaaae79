#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"

namespace nolvi {

class ElevationRenderer;
class Image;
class MapRenderer;
class Text;

// A small numbered marker on a route map or an elevation profile, at a road section in either
// direction of the road. It lives as a child of the map view's node, or of the profile's plot;
// Set moves it there when it was copied elsewhere.
class MapMarker : public Cloneable<MapMarker> {
public:
    Ref<Image> image;
    Ref<Text> label;
    int _section = 0;
    bool _reversed = false;
    // Where Set put it: from its view's pivot (the map's or the plot's), y up. The node is
    // anchored at that pivot, so its anchored position is this with y turned down.
    Vec2 localPosition{};

    void Set(const std::string& numstring, int section, bool reversed, MapRenderer* map);
    void Set(const std::string& numstring, int section, bool reversed, ElevationRenderer* elev);
    // Highlighted and in front of its siblings.
    void SetSelected();
    void SetUnselected();

    void RemapReferences(const CloneMap& map) override;

private:
    void PlaceOn(Node& view, Vec2 local);
};

}  // namespace nolvi
