#include "roads_events/RoadViews.h"

#include <algorithm>

#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/MapMarker.h"
#include "roads_events/MapRenderer.h"

namespace nolvi {

namespace {

// The road views' own colours: a filled profile that stands out from the card behind it, the
// road's segments in the warm tones of the accent, the outline and the route in plain white.
constexpr Color kProfileFill = Color::Rgb(92, 100, 122);
constexpr Color kSegmentFill = Color::Rgb(204, 68, 20);
constexpr Color kSegmentLine = Color::Rgb(255, 140, 90);
constexpr Color kRouteLine = theme::kText;

constexpr float kMarkerSize = 56;        // a numbered marker, legible at a glance
constexpr float kMarkerNumberSize = 28;  // its number
constexpr float kOutlineWidth = 4;
constexpr float kRouteWidth = 8;
constexpr float kInset = 12;        // between the view's edge and what it draws
constexpr float kScaleWidth = 150;  // the column of height labels left of the plot
constexpr float kLabelHeight = 34;

// The template pages copy for each numbered marker: a round picture in the marker colours and
// its white number.
MapMarker& BuildMarkerTemplate(Node& view) {
    NodePtr node =
        ui::Anchored(view, "MarkerTemplate", {0.5f, 0.5f}, {0, 0}, {kMarkerSize, kMarkerSize});
    auto& marker = node->AddComponent<MapMarker>();
    NodePtr pin = ui::Stretched(*node, "Pin");
    auto& picture = pin->AddComponent<Image>();
    picture.color = Color::Rgb(96, 102, 120);
    picture.cornerRadius = theme::kRound;
    picture.raycastTarget = false;
    NodePtr number = ui::Stretched(*node, "Number");
    Text& label = ui::Label(*number, "", {kMarkerNumberSize, theme::kText, true});
    label.wrap = false;
    marker.image = &picture;
    marker.label = &label;
    node->SetActive(false);
    return marker;
}

}  // namespace

ElevationRenderer& BuildElevationView(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos,
                                      Vec2 size) {
    NodePtr view = ui::Anchored(parent, name, anchor, pos, size);
    auto& elev = view->AddComponent<ElevationRenderer>();
    elev.segmentColor = kSegmentFill;
    elev.segmentLineColor = kSegmentLine;
    elev.defaultColor = kRouteLine;

    // The profile rises to 1.1 of the plot's height, and a marker on its highest point reaches
    // half a marker above that: the plot keeps that room free above it.
    const float scale = std::min(kScaleWidth, size.x / 5);
    const float roomAbove = kMarkerSize / 2;
    const float plotW = std::max(1.f, size.x - scale - kInset);
    const float plotH = std::max(1.f, (size.y - roomAbove - kInset) / 1.1f);
    const float centreY = size.y - kInset - plotH / 2;
    NodePtr plot =
        ui::Anchored(*view, "Plot", {0, 0}, {scale + plotW / 2, centreY}, {plotW, plotH});
    auto& profile = plot->AddComponent<FilledProfile>();
    profile.colorUp = kProfileFill;
    auto& outline = plot->AddComponent<LineRenderer>();
    outline.space = LineRenderer::Space::centre;
    outline.width = kOutlineWidth;
    outline.color = kRouteLine;
    outline.points = {{0, 0}, {0, 0}};
    elev.uiPlotGraph = &profile;
    elev.uiLine = &outline;

    // The labels sit on the plot's middle line; the lowest at the height the profile starts
    // from, the others moved to their points when drawn.
    NodePtr column = ui::Anchored(*view, "Scale", {0, 0}, {scale / 2, centreY}, {scale, plotH});
    const char* names[] = {"Low", "Mid", "High"};
    for (const char* n : names) {
        NodePtr node = ui::Anchored(*column, n, {0.5f, 0.5f}, {0, 0.4f * plotH},
                                    {scale - kInset, kLabelHeight});
        Text& label = ui::Label(*node, "", {theme::kSmallSize, theme::kTextDim});
        label.alignment = TextAlign::Right;
        label.wrap = false;
        node->SetActive(false);
        elev.elevationScaleTexts.emplace_back(&label);
    }
    elev.mapMarkerPrefab = &BuildMarkerTemplate(*view);
    return elev;
}

MapRenderer& BuildMapView(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
    NodePtr view = ui::Anchored(parent, name, anchor, pos, size);
    auto& map = view->AddComponent<MapRenderer>();
    map.defaultColor = kRouteLine;
    map.segmentColor = kSegmentFill;
    // The route keeps a marker's width from the edges, so markers at its ends stay inside.
    auto& line = view->AddComponent<LineRenderer>();
    line.space = LineRenderer::Space::inset;
    line.margin = {2 * kMarkerSize, 2 * kMarkerSize};
    line.width = kRouteWidth;
    line.color = kRouteLine;
    line.points = {{0, 0}, {0, 0}};
    map.uiLine = &line;
    map.mapMarkerPrefab = &BuildMarkerTemplate(*view);
    return map;
}

}  // namespace nolvi
