#pragma once

#include <map>
#include <memory>
#include <string>

#include "backend/RoadNode.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"

namespace nolvi {

class LineRenderer;
class MapMarker;
class Spinner;

// A road seen from above: one line through a sample of its nodes, stretched to fill the view,
// with the road's segments in their own colour, drawn once the roads page's node cache holds
// the road's node file.
class MapRenderer : public Cloneable<MapRenderer> {
public:
    // The route line; its points are fractions of the view's rectangle (see LineRenderer).
    Ref<LineRenderer> uiLine;
    std::string url;
    // Section to its point on the line, as fractions.
    std::map<int, Vec2> sectionToRectPosition;
    // The marker template that pages copy onto this view (MapMarker::Set moves a marker there
    // when it was copied elsewhere).
    Ref<MapMarker> mapMarkerPrefab;
    bool ready = false;
    std::shared_ptr<APIDef::SegmentData> segmentData;
    Ref<Spinner> spinner;
    Color defaultColor = Color::White();
    Color segmentColor = Color::Rgb(204, 68, 20);
    std::shared_ptr<APIDef::RoadInfo> roadInfo;
    // roadInfo's flipped is "1"; decides how markers map their direction.
    bool flipped = false;

    void Display(const std::string& nodesUrl, std::shared_ptr<APIDef::RoadInfo> road,
                 std::shared_ptr<APIDef::SegmentData> segments);
    void Clear();
    Vec2 GetPositionForSection(int section) const;
    RoadNodeList Nodes() const;

    void RemapReferences(const CloneMap& map) override;

protected:
    void OnDisable() override;

private:
    void Draw();
    void DestroySpinner();
};

}  // namespace nolvi
