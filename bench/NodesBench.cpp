// Loading a node file of about 5 MB into its RoadNode list, against simdjson's bare parse of
// the same bytes and nlohmann's parse of them, in the same run. The ratios are printed last.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "backend/WebNodes.h"

#include "BenchTimes.h"
#include "NodeFileText.h"

namespace nolvi {
namespace {

const std::string& NodeFile() {
    static const std::string text = NodeFileText(5 * 1024 * 1024);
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
