#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "backend/RoadNode.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Math.h"

namespace nolvi::roadviews {

// What the road views draw, computed apart from the scene so that it can be checked, fuzzed and
// measured on its own. Positions are y up, as the views record them.

// The list positions a view draws from: 0, step, 2 step ... below count with step = count /
// divisor when count is above divisor, else every position.
std::vector<std::size_t> EvenSample(std::size_t count, int divisor);

// Whether node index (or its opposite) lies strictly inside one of the segments. swapped tests
// the normal segments against the opposite and the reversed ones against the index.
bool InSegment(const APIDef::SegmentData* segments, int index, double opposite, bool swapped);

struct ProfileDrawing {
    // One per sample: the column's height in local units from the plot's bottom, its slope in
    // percent and whether it lies in a segment.
    std::vector<float> heights;
    std::vector<float> slopes;
    std::vector<bool> inSegment;
    // The outline: one point per sample and one at the right edge, from the plot's centre.
    std::vector<Vec2> outline;
    // Section to its point on the outline (a repeated index keeps its last sample).
    std::map<int, Vec2> positions;
    // The heights the three scale labels show and the sections they sit at.
    double lowest = 0, middle = 0, highest = 0;
    int middleSection = 0, highestSection = 0;
};
// The profile of nodes in a plot of size, sampled by divisor. Empty for an empty list.
ProfileDrawing DrawProfile(const std::vector<RoadNode>& nodes, Vec2 size, int divisor,
                           const APIDef::SegmentData* segments, bool flipped);

struct MapDrawing {
    // The line's points as fractions of the map (0.5 the middle), in sample order.
    std::vector<Vec2> points;
    std::vector<bool> inSegment;
    std::map<int, Vec2> positions;
};
// The route of nodes seen from above: at most 100 samples and the last node, each axis stretched
// to span 1 and the whole centred on its mean. swapped as for InSegment.
MapDrawing DrawMap(const std::vector<RoadNode>& nodes, const APIDef::SegmentData* segments,
                   bool swapped);

// The recorded point of section; a section without one takes the next recorded section above,
// and one past the last recorded section takes the last. (0, 0) when nothing is recorded.
Vec2 SectionPosition(const std::map<int, Vec2>& positions, int section);

// The section a marker for (section, reversed) sits at on a view showing the road flipped or
// not: the node's opposite when the directions differ and the node and its opposite are
// usable, else section. refused is set when the opposite was not a section number.
int MarkerSection(const std::vector<RoadNode>* nodes, int section, bool reversed, bool viewFlipped,
                  bool* refused = nullptr);

}  // namespace nolvi::roadviews
