// Painting a workout's graph texture for a list row (the bars in whole pixels with their carried
// rounding, the pixel fill of the row's buffer and the texture made of it) against filling the
// same buffer with one colour. The texture should paint at least a quarter as fast as the plain
// fill; the ratio is printed last.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "backend/records/WorkoutRecords.h"
#include "ride/WorkoutGraphScene.h"
#include "ride/WorkoutGraphTexture.h"
#include "support/Harness.h"

#include "BenchTimes.h"

namespace nolvi {
namespace {

constexpr Vec2 kRowGraph{900, 160};

// An hour of threshold work in watts: 18 intervals, a 30 s sprint among them, some ridden.
std::shared_ptr<APIDef::WorkoutInfo> ThresholdHour() {
    using Result = APIDef::WorkoutInfo::IntervalResult;
    struct Step {
        int duration;
        float power;
        Result result;
    };
    const Result N = Result::Normal, S = Result::Success, F = Result::Failed;
    const std::vector<Step> steps = {
        {300, 125, S}, {300, 163, S}, {240, 263, S}, {120, 138, S}, {240, 263, F}, {120, 138, S},
        {240, 263, N}, {120, 138, N}, {240, 263, N}, {120, 138, N}, {30, 375, N},  {270, 150, N},
        {300, 225, N}, {60, 125, N},  {300, 225, N}, {60, 125, N},  {300, 225, N}, {240, 63, N},
    };
    auto w = std::make_shared<APIDef::WorkoutInfo>();
    for (const Step& s : steps) {
        auto interval = std::make_shared<APIDef::WorkoutInfo::Interval>();
        interval->duration = s.duration;
        interval->power = s.power;
        interval->result = s.result;
        w->intervals.push_back(interval);
    }
    return w;
}

// A row's texture graph on the test platform, its bars laid out for the workout once.
struct Row {
    testing::EngineHarness h;
    WorkoutGraphTexture& graph;

    Row()
        : graph(static_cast<WorkoutGraphTexture&>(BuildWorkoutGraph(
              *h.engine().CreateNode("Row"), "Graph", {0.5f, 0.5f}, {0, 0}, kRowGraph, true))) {
        graph.SetupGraph(ThresholdHour());
    }
    bool Painted() const {
        return graph._intervals.size() == 18 && graph.pixels.size() == 900u * 160u;
    }
};

void BM_FillBufferOneColour(benchmark::State& state) {
    Row row;
    const Color32 colour{128, 226, 247, 255};
    for (auto _ : state) {
        std::fill(row.graph.pixels.begin(), row.graph.pixels.end(), colour);
        benchmark::DoNotOptimize(row.graph.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillBufferOneColour);

void BM_PaintWorkoutTexture(benchmark::State& state) {
    Row row;
    if (!row.Painted()) state.SkipWithError("the workout was not laid out");
    for (auto _ : state) {
        TexturePtr texture =
            row.graph.GenerateTextureFromWorkoutIntervals(row.graph.ParseToIntervalData());
        benchmark::DoNotOptimize(texture.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintWorkoutTexture);

}  // namespace
}  // namespace nolvi

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    nolvi::TimesReporter reporter(nolvi::TimesReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.seconds;
    const auto fill = t.find("BM_FillBufferOneColour"), paint = t.find("BM_PaintWorkoutTexture");
    if (fill != t.end() && paint != t.end())
        std::printf(
            "workout texture speed / one-colour fill of %d x %d pixels: %.2f (target >= "
            "0.25)\n",
            int(nolvi::kRowGraph.x), int(nolvi::kRowGraph.y), fill->second / paint->second);
    benchmark::Shutdown();
    return 0;
}
