#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/RoadNode.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"

namespace nolvi {

class FilledProfile;
class LineRenderer;
class MapMarker;
class Spinner;
class Text;

// The elevation profile of a road, drawn from the roads page's node cache once it holds the
// road's node file: a filled profile of fewer than 100 columns, an outline along its top, the
// road's segments in their own colours and three height labels. It also says where a section
// lies on the drawing, for the numbered markers placed on it.
class ElevationRenderer : public Cloneable<ElevationRenderer> {
public:
    // The marker template that pages copy under this view's plot (MapMarker::Set moves a marker
    // there when it was copied elsewhere).
    Ref<MapMarker> mapMarkerPrefab;
    // The plot: the filled profile's node; markers and positions live in its local space
    // (origin at its pivot, its centre, y up). Heights reach up to 1.1 of its height.
    Ref<FilledProfile> uiPlotGraph;
    bool ready = false;
    std::string url;
    Ref<Spinner> spinner;
    std::map<int, Vec2> sectionToRectPosition;
    bool flipped = false;
    Ref<LineRenderer> uiLine;
    Color segmentColor = Color::Rgb(204, 68, 20);
    Color segmentLineColor = Color::Rgb(255, 140, 90);
    Color defaultColor = Color::White();
    std::shared_ptr<APIDef::SegmentData> segmentData;
    // Lowest, middle, highest; they sit level with the plot, anchored on its middle line, so
    // that a label moves to a point's height by its y alone.
    std::vector<Ref<Text>> elevationScaleTexts;
    int nodesDivideNr = 50;

    void Display(const std::string& nodesUrl, bool isflipped,
                 std::shared_ptr<APIDef::SegmentData> segments = nullptr);
    void RefreshElevation(std::shared_ptr<APIDef::SegmentData> segments);
    // Hides the labels and removes everything placed on the plot (its markers included).
    void Clear();
    // Where a section lies on the plot; (0, 0) before a drawing or once the file left the cache.
    Vec2 GetPositionForSection(int section) const;
    // The node list shown, from the cache; nullptr when it is not (or no longer) there.
    RoadNodeList Nodes() const;

    void RemapReferences(const CloneMap& map) override;

protected:
    void OnDisable() override;

private:
    void Draw();
    void DestroySpinner();
    void ShowSpinner();
    void ShowLabel(std::size_t i, bool shown);
    // Whether two height labels' boxes cover each other.
    bool LabelsOverlap(std::size_t a, std::size_t b) const;
};

}  // namespace nolvi
