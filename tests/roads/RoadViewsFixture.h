/*
 * Runs road views on a live app harness without any page: the constructor makes a host node, and
 * the New helpers build elevation and map views on it. Tests make node lists with the free
 * functions and Put them under a url in the node cache that PageManager holds. A view is then told
 * to display that url, so the list has to be in the cache first if it is to be found at once.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "app/Spinner.h"
#include "backend/RoadNode.h"
#include "backend/records/RoadRecords.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/MapMarker.h"
#include "roads_events/MapRenderer.h"
#include "roads_events/RoadViews.h"
#include "support/Harness.h"

namespace nolvi::testing {

// A node list of count nodes, numbered from 0, shaped by shape.
inline std::vector<RoadNode> MakeNodes(int count,
                                       const std::function<void(int, RoadNode&)>& shape) {
    // A negative count gives an empty list; cast unclamped, it would become a huge size.
    std::vector<RoadNode> out(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        out[std::size_t(i)].index = i;
        // Mirrors the index: of 5 nodes, node 1 gets 3 and node 2 gets itself. It is set before
        // shape runs, so shape can override it.
        out[std::size_t(i)].opposite = count - 1 - i;
        if (shape) shape(i, out[std::size_t(i)]);
    }
    return out;
}
inline std::vector<RoadNode> Heights(const std::vector<double>& heights) {
    return MakeNodes(int(heights.size()), [&](int i, RoadNode& n) { n.centerZ = heights[i]; });
}

inline std::shared_ptr<APIDef::SegmentData> Segments(std::vector<std::pair<int, int>> normal,
                                                     std::vector<std::pair<int, int>> reversed) {
    auto data = std::make_shared<APIDef::SegmentData>();
    auto list = [](const std::vector<std::pair<int, int>>& bounds) {
        std::vector<std::shared_ptr<APIDef::Segment>> out;
        for (auto [start, end] : bounds) {
            auto s = std::make_shared<APIDef::Segment>();
            s->start = start;
            s->end = end;
            out.push_back(s);
        }
        return out;
    };
    data->normal = list(normal);
    // An empty list of pairs still sets its field, to an empty list rather than leaving it unset.
    data->reversed = list(reversed);
    return data;
}

// The road views on a running app, as pages place them, fed through the roads page's node
// cache the way the node loader fills it.
class RoadViewsTest : public ::testing::Test {
protected:
    RoadViewsTest() {
        host_ = h.app().CreateNode("RoadViewsHost");
        host_->SetTopLeftRect({0, 0, 1080, 1920});
    }

    Node& Host() { return *host_; }
    ElevationRenderer& NewElevation(Vec2 size = {1000, 400}) {
        // Both builders share the counter, so names stay distinct: Elevation1, then Map2.
        return BuildElevationView(Host(), "Elevation" + std::to_string(++made_), {0.5f, 0.5f},
                                  {0, 0}, size);
    }
    MapRenderer& NewMap(Vec2 size = {1000, 800}) {
        return BuildMapView(Host(), "Map" + std::to_string(++made_), {0.5f, 0.5f}, {0, 0}, size);
    }

    NodesDic& Cache() { return *PageManager::instance->cat5Manager->nodesDic; }
    // What a node loader's parse does when it lands a file.
    void Put(const std::string& url, std::vector<RoadNode> nodes) {
        NodesDic& dic = Cache();
        std::lock_guard guard(dic.lock);
        // Replaces an earlier list for the same url. Whoever still holds the old pointer keeps an
        // unchanged list, also after Evict.
        dic.lists[url] = std::make_shared<const std::vector<RoadNode>>(std::move(nodes));
    }
    void Evict(const std::string& url) {
        NodesDic& dic = Cache();
        std::lock_guard guard(dic.lock);
        dic.lists.erase(url);
    }

    static Vec2 PlotSize(const ElevationRenderer& e) { return e.uiPlotGraph->GetNode().Size(); }
    // Looks at direct children only; a destroyed one still listed does not count.
    static bool HasSpinner(const Component& view) {
        for (const NodePtr& child : view.GetNode().Children())
            if (!child->IsDestroyed() && child->GetComponent<Spinner>()) return true;
        return false;
    }
    // A copy of the view's marker template, where pages put it.
    MapMarker& NewMarker(const Ref<MapMarker>& prefab, Node& parent) {
        NodePtr copy = h.app().Instantiate(prefab->GetNode(), &parent);
        copy->SetActive(true);
        return *copy->GetComponent<MapMarker>();
    }
    // A label's text while it shows, "" while hidden.
    static std::string Shown(const Ref<Text>& label) {
        // Checks the label's own switch, so a label under a hidden parent still gives its text.
        return label->GetNode().ActiveSelf() ? label->text : "";
    }

    // Declared before host_, so the app exists when the constructor makes the host and outlives
    // that pointer.
    AppHarness h{nullptr, WithoutAccountStart()};
    NodePtr host_;
    int made_ = 0;
};

}  // namespace nolvi::testing
