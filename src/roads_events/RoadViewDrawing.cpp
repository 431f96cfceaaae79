#include "roads_events/RoadViewDrawing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "backend/records/RoadRecords.h"

namespace nolvi::roadviews {

namespace {

using Segments = std::optional<std::vector<std::shared_ptr<APIDef::Segment>>>;

bool Inside(const Segments& list, double value) {
    if (!list) return false;
    for (const auto& s : *list)
        if (s && s->start < value && value < s->end) return true;
    return false;
}

// Heights in ascending order with what is not a number last, so that the order stays a strict
// weak one whatever a file holds.
bool Lower(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

}  // namespace

std::vector<std::size_t> EvenSample(std::size_t count, int divisor) {
    std::size_t step = 1;
    if (divisor > 0 && count > std::size_t(divisor)) step = count / std::size_t(divisor);
    std::vector<std::size_t> out;
    out.reserve(count / step + 1);
    for (std::size_t i = 0; i < count; i += step) out.push_back(i);
    return out;
}

bool InSegment(const APIDef::SegmentData* segments, int index, double opposite, bool swapped) {
    if (!segments) return false;
    const double normalAt = swapped ? opposite : index;
    const double reversedAt = swapped ? index : opposite;
    return Inside(segments->normal, normalAt) || Inside(segments->reversed, reversedAt);
}

ProfileDrawing DrawProfile(const std::vector<RoadNode>& nodes, Vec2 size, int divisor,
                           const APIDef::SegmentData* segments, bool flipped) {
    ProfileDrawing d;
    const std::vector<std::size_t> samples = EvenSample(nodes.size(), divisor);
    const std::size_t n = samples.size();
    if (n == 0) return d;
    const double W = size.x, H = size.y;

    double top = 150, bottom = nodes[samples[0]].centerZ;
    for (std::size_t at : samples) {
        top = std::max(top, nodes[at].centerZ);
        bottom = std::min(bottom, nodes[at].centerZ);
    }
    // Roads above 1000 m are squeezed so that they keep inside the plot.
    const double factor = top > 1000 ? 1000 / top : 1;
    const double columnWidth = W / double(n);

    d.heights.reserve(n);
    d.slopes.reserve(n);
    d.inSegment.reserve(n);
    d.outline.reserve(n + 1);
    for (std::size_t j = 0; j < n; ++j) {
        const RoadNode& node = nodes[samples[j]];
        double y = 0.1 * H + factor * H * (node.centerZ - bottom) / top;
        if (y < 0) y = 0;
        const Vec2 point{float(columnWidth * double(j) - W / 2), float(y - H / 2)};
        d.heights.push_back(float(y));
        d.slopes.push_back(float(node.slope * 100));
        d.inSegment.push_back(InSegment(segments, node.index, node.opposite, flipped));
        d.positions.insert_or_assign(node.index, point);
        d.outline.push_back(point);
    }
    d.outline.push_back({float(columnWidth * double(n) - W / 2), d.outline.back().y});

    std::vector<std::size_t> sorted = samples;
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
        return Lower(nodes[a].centerZ, nodes[b].centerZ);
    });
    const RoadNode& mid = nodes[sorted[(n - 1) / 2]];
    const RoadNode& high = nodes[sorted.back()];
    d.lowest = nodes[sorted.front()].centerZ;
    d.middle = mid.centerZ;
    d.highest = high.centerZ;
    d.middleSection = mid.index;
    d.highestSection = high.index;
    return d;
}

MapDrawing DrawMap(const std::vector<RoadNode>& nodes, const APIDef::SegmentData* segments,
                   bool swapped) {
    MapDrawing d;
    if (nodes.empty()) return d;
    std::vector<std::size_t> samples = EvenSample(nodes.size(), 100);
    // A sampled road always ends at its last node, taken again when the step landed on it.
    if (nodes.size() > 100) samples.push_back(nodes.size() - 1);

    d.points.reserve(samples.size());
    for (std::size_t at : samples)
        d.points.push_back({float(nodes[at].centerY), float(nodes[at].centerX)});
    float minX = d.points[0].x, maxX = minX, minY = d.points[0].y, maxY = minY;
    for (Vec2 p : d.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Each axis spans 1; one without extent (a road straight along the other axis) has nothing
    // to stretch and sits in the middle.
    const float rangeX = maxX - minX, rangeY = maxY - minY;
    const bool stretchX = rangeX > 0 && std::isfinite(rangeX);
    const bool stretchY = rangeY > 0 && std::isfinite(rangeY);
    double meanX = 0, meanY = 0;
    for (Vec2& p : d.points) {
        p.x = stretchX ? p.x / rangeX : 0;
        p.y = stretchY ? p.y / rangeY : 0;
        meanX += p.x;
        meanY += p.y;
    }
    meanX /= double(d.points.size());
    meanY /= double(d.points.size());
    d.inSegment.reserve(samples.size());
    for (std::size_t j = 0; j < samples.size(); ++j) {
        Vec2& p = d.points[j];
        p = {float(p.x - meanX + 0.5), float(p.y - meanY + 0.5)};
        const RoadNode& node = nodes[samples[j]];
        d.positions.try_emplace(node.index, p);
        d.inSegment.push_back(InSegment(segments, node.index, node.opposite, swapped));
    }
    return d;
}

Vec2 SectionPosition(const std::map<int, Vec2>& positions, int section) {
    if (positions.empty()) return {0, 0};
    // Looked up in order, never walked: a file whose indices skip or repeat cannot keep it busy.
    const auto above = positions.lower_bound(section);
    return above != positions.end() ? above->second : positions.rbegin()->second;
}

int MarkerSection(const std::vector<RoadNode>* nodes, int section, bool reversed, bool viewFlipped,
                  bool* refused) {
    if (refused) *refused = false;
    if (reversed == viewFlipped || !nodes || section < 0 || std::size_t(section) >= nodes->size())
        return section;
    const double opposite = (*nodes)[std::size_t(section)].opposite;
    // Only a number that an int holds is a section; anything else keeps the marker where it is.
    if (!std::isfinite(opposite) || opposite <= -2147483649.0 || opposite >= 2147483648.0) {
        if (refused) *refused = true;
        return section;
    }
    return int(opposite);
}

}  // namespace nolvi::roadviews
