// A full redraw of the road views from a 10,000-node file (sampling, colours, labels and the Qt
// paint of the view), against painting a plain polyline of the same 10,000 points in the same
// rectangle with the same pen and render hints, in the same run: the profile, then the map. A
// redraw should cost at most a quarter of the polyline. The ratios are printed last.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/records/RoadRecords.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/LineRenderer.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/MapRenderer.h"
#include "roads_events/RoadViews.h"
#include "support/Harness.h"

#include "BenchTimes.h"

namespace {

using namespace nolvi;
using testing::AppHarness;

constexpr int kNodes = 10000;
constexpr const char* kUrl = "bench/alpine";

// An alpine road that winds its way up and round: heights to about 2000 m, a loop in plan.
std::vector<RoadNode> Alpine() {
    std::vector<RoadNode> nodes(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        const double t = double(i) / kNodes;
        RoadNode& n = nodes[std::size_t(i)];
        n.index = i;
        n.opposite = kNodes - 1 - i;
        n.centerZ = 400 + 1500 * t + 120 * std::sin(40 * t);
        n.slope = 0.05 + 0.03 * std::cos(40 * t);
        n.centerY = 3000 * std::cos(2 * M_PI * t) + 200 * std::sin(30 * t);
        n.centerX = 1800 * std::sin(2 * M_PI * t);
    }
    return nodes;
}

std::shared_ptr<APIDef::SegmentData> Segments() {
    auto data = std::make_shared<APIDef::SegmentData>();
    data->normal.emplace();
    data->reversed.emplace();
    for (auto [start, end] : {std::pair{1000, 2500}, std::pair{6000, 8000}}) {
        auto s = std::make_shared<APIDef::Segment>();
        s->start = start;
        s->end = end;
        data->normal->push_back(s);
    }
    return data;
}

// The app with one view shown on a screen of its own: everything else is hidden, so the paint
// is the view's.
struct Scene {
    AppHarness h{nullptr, testing::WithoutAccountStart()};
    NodePtr profileHost, mapHost;
    ElevationRenderer* elev = nullptr;
    MapRenderer* map = nullptr;
    QtRenderer renderer{h.app()};
    QImage image{QtRenderer::kCanvasSize, QImage::Format_RGB32};
    std::shared_ptr<APIDef::SegmentData> segments = Segments();
    std::shared_ptr<APIDef::RoadInfo> road = std::make_shared<APIDef::RoadInfo>();
    std::vector<RoadNode> nodes = Alpine();

    Scene() {
        for (const NodePtr& child : h.app().Root().Children()) child->SetActive(false);
        profileHost = h.app().CreateNode("ProfileHost");
        profileHost->SetTopLeftRect({0, 0, 1080, 1920});
        elev = &BuildElevationView(*profileHost, "Profile", {0.5f, 0.5f}, {0, 0}, {1000, 420});
        mapHost = h.app().CreateNode("MapHost");
        mapHost->SetTopLeftRect({0, 0, 1080, 1920});
        map = &BuildMapView(*mapHost, "Map", {0.5f, 0.5f}, {0, 0}, {1000, 800});
        road->flipped = "0";
        NodesDic& dic = *PageManager::instance->cat5Manager->nodesDic;
        std::lock_guard guard(dic.lock);
        dic.lists[kUrl] = std::make_shared<const std::vector<RoadNode>>(nodes);
    }
    // A first drawing and paint load the fonts and glyphs, as a running app has them.
    void WarmUp() {
        elev->Display(kUrl, false, segments);
        map->Display(kUrl, road, segments);
        Paint();
        h.StepFrames(1);
    }
    void Show(bool profile) {
        profileHost->SetActive(profile);
        mapHost->SetActive(!profile);
    }
    void Paint() {
        QPainter p(&image);
        renderer.Paint(p, image.size());
    }
    // The plain polyline: all the nodes' points in the view's drawing rectangle, with the
    // view line's pen.
    void Polyline(const QPolygonF& points, const LineRenderer& line) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(
            QPen(QColor(255, 255, 255), line.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(points);
    }
    QPolygonF ProfilePoints() const {
        const Rect r = elev->uiPlotGraph->GetNode().WorldRect();
        QPolygonF out;
        for (int i = 0; i < kNodes; ++i) {
            const double z = (nodes[std::size_t(i)].centerZ - 400) / 1800;
            out << QPointF(r.x + r.w * i / kNodes, r.y + r.h * (1 - 0.1 - 0.5 * z));
        }
        return out;
    }
    QPolygonF MapPoints() const {
        const Rect r = map->GetNode().WorldRect();
        const Vec2 m = map->uiLine->margin;
        QPolygonF out;
        for (const RoadNode& n : nodes)
            out << QPointF(r.x + m.x / 2 + (r.w - m.x) * (0.5 + n.centerY / 6400),
                           r.y + m.y / 2 + (r.h - m.y) * (0.5 - n.centerX / 3600));
        return out;
    }
};

Scene& TheScene() {
    static Scene scene;
    static const bool warm = (scene.WarmUp(), true);
    (void)warm;
    return scene;
}

// The frame's end, outside the measure: what the views left to destroy (their spinners) goes.
void EndFrame(benchmark::State& state, Scene& s) {
    state.PauseTiming();
    s.h.StepFrames(1);
    state.ResumeTiming();
}

void BM_ProfileRedraw(benchmark::State& state) {
    Scene& s = TheScene();
    s.Show(true);
    for (auto _ : state) {
        s.elev->Display(kUrl, false, s.segments);
        s.Paint();
        benchmark::DoNotOptimize(s.image.constBits());
        EndFrame(state, s);
    }
    if (!s.elev->ready) state.SkipWithError("the profile was not drawn");
}
BENCHMARK(BM_ProfileRedraw)->Unit(benchmark::kMillisecond);

void BM_ProfilePolyline(benchmark::State& state) {
    Scene& s = TheScene();
    const QPolygonF points = s.ProfilePoints();
    for (auto _ : state) {
        s.Polyline(points, *s.elev->uiLine.Get());
        benchmark::DoNotOptimize(s.image.constBits());
    }
}
BENCHMARK(BM_ProfilePolyline)->Unit(benchmark::kMillisecond);

void BM_MapRedraw(benchmark::State& state) {
    Scene& s = TheScene();
    s.Show(false);
    for (auto _ : state) {
        s.map->Display(kUrl, s.road, s.segments);
        s.Paint();
        benchmark::DoNotOptimize(s.image.constBits());
        EndFrame(state, s);
    }
    if (!s.map->ready) state.SkipWithError("the map was not drawn");
}
BENCHMARK(BM_MapRedraw)->Unit(benchmark::kMillisecond);

void BM_MapPolyline(benchmark::State& state) {
    Scene& s = TheScene();
    const QPolygonF points = s.MapPoints();
    for (auto _ : state) {
        s.Polyline(points, *s.map->uiLine.Get());
        benchmark::DoNotOptimize(s.image.constBits());
    }
}
BENCHMARK(BM_MapPolyline)->Unit(benchmark::kMillisecond);

// What every paint of the renderer costs before any node: the canvas and letterbox fills.
void BM_EmptyScreenPaint(benchmark::State& state) {
    Scene& s = TheScene();
    s.profileHost->SetActive(false);
    s.mapHost->SetActive(false);
    for (auto _ : state) {
        s.Paint();
        benchmark::DoNotOptimize(s.image.constBits());
    }
}
BENCHMARK(BM_EmptyScreenPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    nolvi::TimesReporter times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    auto& t = times.seconds;
    const auto ratio = [&](const char* a, const char* b) {
        return t.count(a) && t.count(b) && t[b] > 0 ? t[a] / t[b] : -1;
    };
    std::printf("profile redraw / polyline of its %d points: %.3f (at most 0.25)\n", kNodes,
                ratio("BM_ProfileRedraw", "BM_ProfilePolyline"));
    std::printf("map redraw / polyline of its %d points: %.3f (at most 0.25)\n", kNodes,
                ratio("BM_MapRedraw", "BM_MapPolyline"));
    return 0;
}
