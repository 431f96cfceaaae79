// Loading a node file of about 5 MB into its RoadNode list, against simdjson's bare parse of
// the same bytes and nlohmann's parse of them, in the same run. The ratios are printed last.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "backend/WebNodes.h"

#include "BenchTimes.h"

namespace nolvi {
namespace {

// A winding, climbing road: rows of 28 numbers with the digits a real export carries.
const std::string& NodeFile() {
    static const std::string text = [] {
        std::string t = "[";
        char cell[48];
        double x = 0, y = 0, z = 200, distance = 0, heading = 0;
        for (int i = 0; t.size() < 5 * 1024 * 1024; ++i) {
            const double slope = 0.06 * std::sin(i * 0.013);
            heading += 0.02 * std::sin(i * 0.007);
            const double step = 4.0 + std::fmod(i * 0.37, 1.0);
            x += step * std::cos(heading);
            y += step * std::sin(heading);
            z += step * slope;
            const double values[28] = {double(i),
                                       x,
                                       y,
                                       z,
                                       7.5,
                                       heading,
                                       0.002 * std::cos(i * 0.1),
                                       0.31,
                                       0.0004,
                                       0,
                                       y + 0.1,
                                       x - 0.1,
                                       x - 3.7,
                                       y + 3.7,
                                       z,
                                       x + 3.7,
                                       y - 3.7,
                                       z,
                                       1.5707963,
                                       -1.5707963,
                                       slope,
                                       distance,
                                       distance + step,
                                       step,
                                       412.25,
                                       398.5,
                                       0,
                                       9000.0 - i};
            t += i ? ",[" : "[";
            for (int k = 0; k < 28; ++k) {
                std::snprintf(cell, sizeof cell, k == 0 || k == 27 ? "%.0f" : "%.6f", values[k]);
                if (k) t += ',';
                t += cell;
            }
            t += ']';
            distance += step;
        }
        return t + "]";
    }();
    return text;
}

void BM_LoadIntoRoadNodes(benchmark::State& state) {
    const std::string& file = NodeFile();
    for (auto _ : state) {
        // The loader owns the text it is handed (a download's body), so each run gets a copy.
        auto nodes = ParseNodeFile(file);
        if (!nodes) state.SkipWithError("the node file did not parse");
        benchmark::DoNotOptimize(nodes);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_LoadIntoRoadNodes)->Unit(benchmark::kMillisecond);

void BM_SimdjsonBareParse(benchmark::State& state) {
    const simdjson::padded_string padded(NodeFile());
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element doc;
        if (parser.parse(padded).get(doc)) state.SkipWithError("simdjson refused the file");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(NodeFile().size()));
}
BENCHMARK(BM_SimdjsonBareParse)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& file = NodeFile();
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(file);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nolvi

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    nolvi::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.seconds;
    const auto load = t.find("BM_LoadIntoRoadNodes"), bare = t.find("BM_SimdjsonBareParse"),
               nl = t.find("BM_NlohmannParse");
    std::printf("file: %.2f MB\n", double(nolvi::NodeFile().size()) / (1024 * 1024));
    if (load != t.end() && bare != t.end())
        std::printf("load speed / bare simdjson speed: %.0f %% (target >= 50 %%)\n",
                    100.0 * bare->second / load->second);
    if (load != t.end() && nl != t.end())
        std::printf("load speed / nlohmann speed: %.1fx (target >= 5x)\n",
                    nl->second / load->second);
    benchmark::Shutdown();
    return 0;
}
