// Node files come from the web API, and the road views draw whatever list the reader made of
// one: any heights, coordinates, indices and opposites (NaN, infinite, repeated, out of order,
// out of range), any segments. Drawing and every lookup end, stay bounded and keep their sizes.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "backend/records/RoadRecords.h"
#include "platform/ui/LineRenderer.h"
#include "roads_events/RoadViewDrawing.h"

namespace {

// Deals the fuzz input out from front to back as typed values, without copying it, so the input
// must outlive the reader. The entry function takes the settings, segments and sections first and
// turns what is left into nodes, so the order of its reads defines the input format. It then draws
// the profile and the map from the same nodes, checks their sizes against each other, and looks up
// each section in both.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    template <class T>
    T Take() {
        T v{};
        // Starts as zeros, so a value that runs past the end keeps zeros in its missing bytes and
        // a short input still fills every setting.
        std::uint8_t raw[sizeof(T)] = {};
        for (std::size_t i = 0; i < sizeof(T) && at_ < size_; ++i) raw[i] = data_[at_++];
        // Copies the raw bits, which is how a double can come out as NaN or infinite.
        std::memcpy(&v, raw, sizeof(T));
        return v;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Both ends are read independently, so a segment may be negative, reversed or far past the route.
std::shared_ptr<nolvi::APIDef::Segment> Segment(Bytes& in) {
    auto s = std::make_shared<nolvi::APIDef::Segment>();
    s->start = in.Take<std::int16_t>();
    s->end = in.Take<std::int16_t>();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nolvi;
    Bytes in(data, size);
    const std::uint8_t flags = in.Take<std::uint8_t>();
    // With bit 0 set no byte is used up; otherwise the signed byte also gives zero and negative
    // divisors.
    const int divisor = (flags & 1) ? 50 : in.Take<std::int8_t>();
    // Braces fix the order of the two reads from left to right, which keeps an input's meaning
    // stable.
    const Vec2 plot{float(in.Take<std::uint16_t>()), float(in.Take<std::uint16_t>())};
    auto segments = std::make_shared<APIDef::SegmentData>();
    segments->normal.emplace();
    segments->reversed.emplace();
    // The count is read once, in the loop's initialiser, and gives 0 to 3 segments.
    for (int i = in.Take<std::uint8_t>() % 4; i > 0; --i) segments->normal->push_back(Segment(in));
    for (int i = in.Take<std::uint8_t>() % 4; i > 0; --i)
        segments->reversed->push_back(Segment(in));
    // The extremes are tried on every run; the input adds up to seven more sections.
    std::vector<int> sections = {INT_MIN, -1, 0, INT_MAX};
    for (int i = in.Take<std::uint8_t>() % 8; i > 0; --i)
        sections.push_back(in.Take<std::int32_t>());

    // Small indices most of the time, so that lookups land between and on samples.
    std::vector<RoadNode> nodes;
    // The cap bounds the time of one run. The last node may be partly zeros when the input ends
    // inside it.
    while (!in.Empty() && nodes.size() < 20000) {
        RoadNode n;
        const std::uint8_t kind = in.Take<std::uint8_t>();
        // The low five bits of `kind` choose wide or narrow reads, and the top three shift the
        // index by -4 to +3. With 10 nodes so far, a kind of 0xA0 gives 10 + 5 - 4 = 11, so
        // neighbours can repeat or swap order.
        n.index = (kind & 1) ? in.Take<std::int32_t>() : int(nodes.size()) + (kind >> 5) - 4;
        n.centerZ = (kind & 2) ? in.Take<double>() : in.Take<std::int16_t>();
        n.centerX = (kind & 4) ? in.Take<double>() : in.Take<std::int16_t>();
        n.centerY = (kind & 8) ? in.Take<double>() : in.Take<std::int16_t>();
        n.opposite = (kind & 16) ? in.Take<double>() : in.Take<std::int16_t>();
        n.slope = in.Take<std::int8_t>() / 100.0;
        nodes.push_back(n);
    }

    // Null stands for a road drawn without segment data.
    const auto* segs = (flags & 2) ? segments.get() : nullptr;
    const roadviews::ProfileDrawing profile =
        roadviews::DrawProfile(nodes, plot, divisor, segs, flags & 4);
    const std::size_t n = profile.heights.size();
    if (n != roadviews::EvenSample(nodes.size(), divisor).size()) std::abort();
    // These lists run parallel to the heights, one entry per sample.
    if (profile.slopes.size() != n || profile.inSegment.size() != n) std::abort();
    if (n > 0 && profile.outline.size() != n + 1) std::abort();
    if (profile.positions.size() > n) std::abort();
    // The sample limit is tied to a divisor of 50; other divisors come from the input and get no
    // fixed limit.
    if (divisor == 50 && n >= 100) std::abort();

    const roadviews::MapDrawing map = roadviews::DrawMap(nodes, segs, flags & 8);
    // The map takes no divisor, so its limit of 200 points holds on every run.
    if (map.points.size() > 200 || map.inSegment.size() != map.points.size()) std::abort();
    if (map.positions.size() > map.points.size()) std::abort();
    // Every finite route spans at most 1 on each axis around its middle.
    for (const Vec2 p : map.points)
        if (std::isfinite(p.x) && std::abs(p.x - 0.5f) > 1.01f) std::abort();

    for (const int section : sections) {
        roadviews::SectionPosition(profile.positions, section);
        const Vec2 on = roadviews::SectionPosition(map.positions, section);
        for (const bool reversed : {false, true}) {
            bool refused = false;
            const int at =
                roadviews::MarkerSection(&nodes, section, reversed, flags & 16, &refused);
            // Getting the section back unchanged is fine for any input. A different answer is
            // accepted only if the section names an existing node with a finite opposite, and the
            // range test must come first because the next line indexes with it.
            if (at != section) {
                if (section < 0 || std::size_t(section) >= nodes.size()) std::abort();
                if (!std::isfinite(nodes[std::size_t(section)].opposite)) std::abort();
            }
            // The marker's section goes back into the map lookup, even when it lies outside the
            // node list.
            roadviews::SectionPosition(map.positions, at);
        }
        LineRenderer::InsetFromPivot(on, {1000, 800}, {0.5f, 0.5f}, {112, 112});
    }
    return 0;
}
